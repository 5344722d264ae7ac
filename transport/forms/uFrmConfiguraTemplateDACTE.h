#pragma once
// The DACTE template form: the freight bill's template per company and modal, and the print of
// queued freight bills with it.
#include <filesystem>
#include <string>
#include <vector>

#include "transport/forms/uFrmConfiguraTemplate.h"

struct TDACTE {
    int SeqConhecimento = 0;
    std::string Modalidade;
};
using TDACTEs = std::vector<TDACTE>;

class TFrmConfiguraTemplateDACTE : public TFrmConfiguraTemplate {
public:
    explicit TFrmConfiguraTemplateDACTE(QWidget* parent = nullptr);

    // True from a press of "Gerar" until the next print has run.
    static bool MostraDialogoImpressao_;

    TDBIEditNumber*& ednSeqConhecimento = ednSeq;
    const std::string& CaminhoDACTE() const { return m_caminhoPDF; }
    TDACTEs DACTEs() const;

    TDBIMemoryData CDSDocUni;

    void Add(int Sequencia, const std::string& Modal) { AddFila(Sequencia, Modal); }
    void ImprimirDACTE() { ImprimirDocumento(); }
    void EditarDACTE() { EditarDocumento(); }
    std::string SalvaDACTE(int Sequencia, const std::string& Caminho, const std::filesystem::path& Base = {});

protected:
    std::unique_ptr<TStringList> TemplatePadrao() const override;
    void CarregaDados(int Sequencia) override;
    bool& MostraDialogoImpressao() override { return MostraDialogoImpressao_; }
};
