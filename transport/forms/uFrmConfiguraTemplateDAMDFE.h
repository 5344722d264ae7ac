/*
 * Adapts the shared template form to a queue of manifests. Add puts a sequence and its modal in
 * the inherited queue, and printing and editing are handed to the base form, which can reach the
 * manifest's modal, default template and data through the protected overrides.
 */
#pragma once
// The DAMDFE template form: the cargo manifest's template per company and modal, and the print
// of queued manifests with it.
#include <string>
#include <vector>

#include "transport/forms/uFrmConfiguraTemplate.h"

struct TDAMDFE {
    int SeqManifesto = 0;
    std::string Modalidade;
};
using TDAMDFEs = std::vector<TDAMDFE>;

class TFrmConfiguraTemplateDAMDFE : public TFrmConfiguraTemplate {
public:
    explicit TFrmConfiguraTemplateDAMDFE(QWidget* parent = nullptr);

    // Static, so every instance of the form shares one value; the base gets it by reference.
    static bool MostraDialogoImpressao_;

    // Another name for the base's own pointer, not a second control.
    TDBIEditNumber*& ednSeqManifesto = ednSeq;
    const std::string& CaminhoDAMDFE() const { return m_caminhoPDF; }
    TDAMDFEs DAMDFEs() const;

    TDBIMemoryData CDSCondutorUni, CDSValePedUni, CDSDocUni;

    void Add(int Sequencia, const std::string& Modal) { AddFila(Sequencia, Modal); }
    void ImprimirDAMDFE() { ImprimirDocumento(); }
    void EditarDAMDFE() { EditarDocumento(); }
    std::string SalvaDAMDFE(int Sequencia, const std::string& Caminho);

protected:
    std::string ModalDaFila(const std::string& Modal) const override;
    std::unique_ptr<TStringList> TemplatePadrao() const override;
    void CarregaDados(int Sequencia) override;
    bool& MostraDialogoImpressao() override { return MostraDialogoImpressao_; }
};
