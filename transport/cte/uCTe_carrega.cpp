// Loading of the stored freight bills into CT-e documents: the driver, identification and
// numbering, complement, issuer and parties, values and taxes, and the authorised download.
#include "transport/cte/uCTe_carga.h"

using cte_carga::carga;
using fiscal::xml::group;

int TCTeLib::NumeraConhecimento()
{
    const auto f = [&](const char* nome) -> const runtime::db::field& { return QryCTe->FieldByName(nome); };
    const std::string seq = f("seq_conhecimento").AsString();
    // A document model has two counters, and the series field of the bill picks one. A column name
    // cannot be an SQL parameter, so it is joined into the text, which works here because it is
    // one of two literals.
    const std::string coluna =
        f("num_campo_serie").AsInteger() == 1 ? "num_inicial_doc_fiscal" : "num_inicial_doc_fiscal_2";
    const Variant modelo(f("cod_modelo_documento").AsInteger());
    TFDConnection& conexao = *DMBiblioteca->Conexao;
    // The model row stays locked from the read to the writes, so two loads cannot take one number.
    runtime::db::transaction reserva(conexao);
    auto q = TConnectionManager::CreateQuery(&conexao);
    q->SQL.Text("SELECT " + coluna + " FROM tab_modelo_documento_fiscal WHERE cod_modelo_documento = :modelo FOR UPDATE");
    DefineParametroQuery(*q, "modelo", modelo);
    q->Open();
    if (q->IsEmpty())
        throw std::runtime_error("Seq. " + seq + ": Modelo de documento " + modelo.AsString() +
                                 " não encontrado em tab_modelo_documento_fiscal");
    // The counter holds the last number used: a stored 41 gives 42, and 42 is what is written back
    // below.
    const int candidato = q->Fields(0).AsInteger() + 1;

    // The number must be free within the issuer and the series. One already taken stops the load
    // with the sequence of the bill that holds it; the code does not try the next number.
    q = TConnectionManager::CreateQuery(&conexao);
    q->SQL.Text("SELECT seq_conhecimento FROM tab_tr_conhecimento_frete WHERE num_conhecimento = :numero "
                "AND CAST(num_serie as VARCHAR(10)) = :serie AND cod_empresa = :empresa");
    DefineParametroQuery(*q, "numero", Variant(candidato));
    DefineParametroQuery(*q, "serie", Variant(f("num_serie").AsString()));
    DefineParametroQuery(*q, "empresa", Variant(f("cod_emitente").AsInteger()));
    q->Open();
    if (const int outro = q->IsEmpty() ? 0 : q->Fields(0).AsInteger(); outro > 0)
        throw std::runtime_error("ATENÇÃO: A numeração [ " + std::to_string(candidato) +
                                 " ] gerada pelo modelo de documento já foi utilizada no conhecimento de sequência [ " +
                                 std::to_string(outro) + " ] com a série [ " + f("num_serie").AsString() + " ]." +
                                 "\r\r\n" +
                                 "Verifique a última numeração gerada pelo sistema nos conhecimentos de frete e "
                                 "ajuste o modelo de documento.");

    const Variant numero(candidato), sequencia(f("seq_conhecimento").AsInteger());
    ExecutaSQL("UPDATE tab_modelo_documento_fiscal SET " + coluna + " = :numero WHERE cod_modelo_documento = :modelo",
               {{"numero", numero}, {"modelo", modelo}});
    ExecutaSQL("UPDATE tab_tr_conhecimento_frete SET num_conhecimento = :numero WHERE seq_conhecimento = :seq",
               {{"numero", numero}, {"seq", sequencia}});
    ExecutaSQL("UPDATE tab_conhecimento_proprio SET num_conhecimento = :numero WHERE seq_conhecimento_tr = :seq",
               {{"numero", numero}, {"seq", sequencia}});
    // Only receivables whose status is 'A' take the new number; the others keep theirs.
    ExecutaSQL("UPDATE tab_titulo_receber SET num_titulo = :numero WHERE seq_conhecimento = :seq AND ind_status = 'A'",
               {{"numero", numero}, {"seq", sequencia}});
    reserva.commit();
    return candidato;
}

void TCTeLib::CarregaConhecimento()
{
    // Until the document exists, the checks read the bill alone.
    const auto seq = QryCTe->FieldByName("seq_conhecimento").AsString();
    for (const auto& [coluna, texto] : {std::pair{"cod_cidade_emi", ": Município do emitente sem código IBGE informado"},
                                        {"cod_cidade_ini", ": Município origem sem código IBGE informado"},
                                        {"cod_cidade_fim", ": Município destino sem código IBGE informado"}})
        if (StrToIntDef(Trim(QryCTe->FieldByName(coluna).AsString()), 0) < 1)
            throw std::runtime_error("Seq. " + seq + texto);
    // The component follows the model of each bill, so bills of models 57 and 67 can be mixed in
    // one list. The older loading leaves the setting alone.
    if (!CarregandoOld)
        ACBrCTe.Configuracoes.Modelo = StrToIntDef(Trim(QryCTe->FieldByName("num_modelo_doc").AsString()), 0);

    // The document joins the list before its groups are filled. After an exception the list
    // therefore ends with a partial document, which stays there until the next Carrega clears it.
    carga c{*this, Conhecimentos.Add(), CarregandoOld};
    group& inf = c.cte.infCte();
    group& ide = inf.child("ide");
    c.identificacao(ide);
    c.tipo_servico(ide);
    c.tomador(ide);
    // Outside normal emission the document states when and why contingency began, so Contingencia
    // has to be filled in before the load.
    if (ACBrCTe.Configuracoes.FormaEmissao != fiscal::teNormal) {
        ide.set_date_time("dhCont", Contingencia.Data);
        ide.set_text("xJust", Contingencia.Motivo);
    }
    c.complemento(inf.child("compl"));
    c.emitente(inf.child("emit"));
    c.partes(inf);
    CarregaValores(c.cte);
    CarregaCorpo(c.cte);
    if (CarregandoOld) {
        // The older layout takes the authorised list from the bill, parted by semicolons, while
        // the other branch writes a single configured CNPJ.
        for (const std::string& doc : DivideTexto(QryCTe->FieldByName("des_cnpj_cpf_aut_xml").AsString(), ';'))
            carga::documento(inf.add("autXML"), doc);
    } else if (!CNPJAutorizadoXML.empty()) {
        inf.add("autXML").set_text("CNPJ", CNPJAutorizadoXML);
    }
    c.chave(inf);
}

void TCTeLib::CarregaOld(const std::string& Sequencias)
{
    CarregandoOld = true;
    try {
        Carrega(Sequencias);
    } catch (...) {
        // The flag belongs to the library object, which outlives this call. Left set after an
        // exception, it would make the next Carrega build the older layout.
        CarregandoOld = false;
        throw;
    }
    CarregandoOld = false;
}

void TCTeLib::Carrega(const std::string& Sequencias)
{
    Conhecimentos.Clear();
    // A piece that is not a number becomes sequence 0, which is then looked up like any other.
    // Bills load one after another, so an exception on the second of "12, 15" leaves the first
    // loaded, along with any number it was given.
    for (const std::string& peca : DivideTexto(Sequencias, ',')) {
        Pesquisa(StrToIntDef(Trim(peca), 0));
        CarregaConhecimento();
    }
}
