// The text report of a run: what the file was and, per title, what the bank was told or answered.
#include <string>

#include "collection/host/gbCobranca.h"
#include "runtime/format.h"
#include "runtime/mask.h"
#include "runtime/strutils.h"

namespace {

// Keeps at least one integer digit and exactly two decimals, so a zero amount still prints as a
// number. GerarRelatorio relies on this for the document value, which it adds without testing it.
std::string valor(Currency v)
{
    return FormatCurr("#,##0.00", v);
}

// One switch serves both directions: the toRemessa values are what is asked of the bank, the
// toRetorno values what it answered. Only the text is returned and the caller puts the label in
// front. Because of the default, a new enumerator compiles without complaint and prints the
// generic text until it gets its own case.
std::string ocorrencia(TTipoOcorrencia t)
{
    switch (t) {
    case toRemessaRegistrar: return "Registrar o título no banco";
    case toRemessaBaixar: return "Baixar o título no banco";
    case toRemessaDebitarEmConta: return "Debitar em conta";
    case toRemessaConcederAbatimento: return "Conceder abatimento";
    case toRemessaCancelarAbatimento: return "Cancelar abatimento";
    case toRemessaConcederDesconto: return "Conceder desconto";
    case toRemessaCancelarDesconto: return "Cancelar desconto";
    case toRemessaAlterarVencimento: return "Alterar vencimento";
    case toRemessaProtestar: return "Protestar o título";
    case toRemessaCancelarInstrucaoProtesto: return "Cancelar instrução de protesto";
    case toRemessaDispensarJuros: return "Dispensar juros";
    case toRemessaAlterarNomeEnderecoSacado: return "Alterar nome e endereço do sacado";
    case toRemessaOutrasOcorrencias: return "Outras ocorrências de remessa";
    case toRetornoRegistroConfirmado: return "Registro do título foi confirmado";
    case toRetornoRegistroRecusado: return "Registro do título foi recusado";
    case toRetornoComandoRecusado: return "Comando recusado";
    case toRetornoLiquidado: return "O título foi liquidado";
    case toRetornoBaixado: return "O título foi baixado";
    case toRetornoRecebimentoInstrucaoBaixar: return "Recebimento de instrução para baixar título";
    case toRetornoBaixaOuLiquidacaoEstornada: return "Baixa / liquidação estornada";
    case toRetornoTituloEmSer: return "Título em ser";
    case toRetornoRecebimentoInstrucaoConcederAbatimento: return "Recebimento de instrução para conceder abatimento";
    case toRetornoAbatimentoConcedido: return "Abatimento concedido";
    case toRetornoRecebimentoInstrucaoCancelarAbatimento: return "Recebimento de instrução para cancelar abatimento";
    case toRetornoAbatimentoCancelado: return "Abatimento cancelado";
    case toRetornoRecebimentoInstrucaoConcederDesconto: return "Recebimento de instrução para conceder desconto";
    case toRetornoDescontoConcedido: return "Desconto concedido";
    case toRetornoRecebimentoInstrucaoCancelarDesconto: return "Recebimento de instrução para cancelar desconto";
    case toRetornoDescontoCancelado: return "Desconto cancelado";
    case toRetornoRecebimentoInstrucaoAlterarDados: return "Recebimento de instrução para alterar dados";
    case toRetornoDadosAlterados: return "Dados alterados";
    case toRetornoRecebimentoInstrucaoAlterarVencimento: return "Recebimento de instrução para alterar vencimento";
    case toRetornoVencimentoAlterado: return "Vencimento alterado";
    case toRetornoRecebimentoInstrucaoProtestar: return "Recebimento de instrução para protestar título";
    case toRetornoProtestado: return "Título protestado";
    case toRetornoRecebimentoInstrucaoSustarProtesto: return "Recebimento de instrução para sustar protesto";
    case toRetornoProtestoSustado: return "Protesto sustado";
    case toRetornoDebitoEmConta: return "Debitado em conta";
    case toRetornoRecebimentoInstrucaoAlterarNomeSacado: return "Recebimento de instrução para alterar nome do sacado";
    case toRetornoNomeSacadoAlterado: return "Nome do sacado alterado";
    case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado: return "Recebimento instrução para alterar endereço do sacado";
    case toRetornoEnderecoSacadoAlterado: return "Endereço do sacado alterado";
    case toRetornoEncaminhadoACartorio: return "Título encaminhado para cartório";
    case toRetornoRetiradoDeCartorio: return "Título retirado do cartório";
    case toRetornoRecebimentoInstrucaoDispensarJuros: return "Recebimento de instrucão para dispensar juros";
    case toRetornoJurosDispensados: return "Juros dispensados";
    case toRetornoManutencaoTituloVencido: return "Manutenção de título vencido";
    case toRetornoRecebimentoInstrucaoAlterarTipoCobranca: return "Recebimento de instrução para alterar tipo de cobrança";
    case toRetornoTipoCobrancaAlterado: return "Tipo de cobrança alterado";
    case toRetornoDespesasProtesto: return "Despesas com protesto";
    case toRetornoDespesasSustacaoProtesto: return "Despesas com sustação de protesto";
    case toRetornoProtestoOuSustacaoEstornado: return "Protesto ou sustação estornado";
    case toRetornoDebitoTarifas: return "Débito de tarifas";
    case toRetornoOutrasOcorrencias: return "Outra ocorrência de retorno";
    default: return "Outra ocorrência não identificada";
    }
}

// Unlike ocorrencia, returns the whole report line with its label, so the caller adds it as it is.
// lancamento and camara work the same way; a label added by the caller would appear twice.
std::string servico(TTipoServico t)
{
    switch (t) {
    case tscobranca: return "Tipo serviço  : cobrança";
    case tsbloquetoeletronico: return "Tipo serviço  : Bloqueto eletrônico";
    case tsconciliacaobancaria: return "Tipo serviço  : Conciliação Bancaria";
    case tsdebitos: return "Tipo serviço  : Débitos";
    case tscustodiacheques: return "Tipo serviço  : Custódia de cheques";
    case tsgestaocaixa: return "Tipo serviço  : Gestão de Caixa";
    case tspagamentodividendos: return "Tipo serviço  : Pagamento dividendos";
    case tspagamentofornecedor: return "Tipo serviço  : Pagamento fornecedor";
    case tsalegacaosacado: return "Tipo serviço  : Alegação do Sacado";
    case tspagamentosalarios: return "Tipo serviço  : Pagamento salários";
    case tsvendor: return "Tipo serviço  : Vendor";
    case tsvendoratermo: return "Tipo serviço  : Vendor a Termo";
    case tspagtosinistrossegurados: return "Tipo serviço  : Pagamento Sinistros Segurados";
    case tspagtodespesasviajantesemtransito: return "Tipo serviço  : Pagamento despesas Viajantes transito";
    case tspagtoautorizado: return "Tipo serviço  : Pagamento Autorizado";
    case tspagtocredenciado: return "Tipo serviço  : Pagamento Credenciados";
    case tspagtorep_vendedorautorizado: return "Tipo serviço  : Pagamento representantes/vendedores autorizados";
    case tspagtobeneficios: return "Tipo serviço  : Pagamento benefícios";
    case tspagtodiversos: return "Tipo serviço  : Pagamentos diversos";
    case tsPagtoCt_Trib_Impostos: return "Tipo serviço  : Pagamento de Contas, Tributos e Impostos";
    default: return "Tipo Serviço  : Outro serviço não identificado";
    }
}

// The label is held once in l and joined to each text, the default included, so a new case must
// start with l or its line loses the label.
std::string lancamento(TFormaLancamento f)
{
    const std::string l = "Forma de Lançamento  : ";
    switch (f) {
    case flcreditocontacorrente: return l + "Credito em Conta corrente";
    case flchequepagtoadministrativo: return l + "Cheque pagamento/Administrativo";
    case fldocted: return l + "DOC/TED ";
    case flcartaosalario: return l + "Cartao Salario";
    case flcreditocontapoupanca: return l + "Credito em conta poupança";
    case flopadisposicao: return l + "OP a disposição";
    case flpagtocomautenticacao: return l + "Pagamento com autenticação";
    case flliquidacaotitulosdobanco: return l + "Liquidação de titulos proprio banco";
    case flpagtotitulosoutrosbancos: return l + "pagamento titulos outros bancos";
    case flextratocontacorrente: return l + "Extrato de conta corrente";
    case fltedoutratitularidade: return l + "TED - outra titularidade";
    case fltedmesmatitularidade: return l + "TED - mesma titularidade";
    case fldebitoemcontacorrente: return l + "Debito em conta corrente";
    case flextratogestaocaixa: return l + "Extrato p/ gestão de caixa";
    default: return l + "Outra Forma não identificada";
    }
}

std::string camara(TCamaracentralizadora c)
{
    switch (c) {
    case ccted: return "Camara centralizadora  : TED (STR,CIP) ";
    case ccdoc: return "Camara centralizadora  : DOC (COMPE) ";
    case ccCred: return "Camara centralizadora : CRED";
    default: return "Camara centralizadora  : Outra Forma não identificada";
    }
}

// Appends one to three lines for a party and serves cedente and sacado alike, since it reads only
// what TgbPessoa offers. The name line is unconditional; the address and bank lines appear only
// when there is something to show, so the number of lines per party varies.
void parte(TStringList& l, const TgbPessoa& p)
{
    // In both masks the second part, 0, says that the stored number holds digits only and the
    // punctuation comes from the mask; the third makes a space the blank character. A CNPJ fills 2
    // + 3 + 3 + 4 + 2 places: 12345678000195 prints as 12.345.678/0001-95.
    switch (p.TipoInscricao) {
    case tiPessoaFisica:
        l.Add(" Nome / CPF      : " + p.Nome + " / " + FormatMaskText("!###\\.###\\.###\\.###\\-##;0; ", p.NumeroCPFCGC));
        break;
    case tiPessoaJuridica:
        l.Add(" Nome / CNPJ     : " + p.Nome + " / " + FormatMaskText("!##\\.###\\.###\\/####\\-##;0; ", p.NumeroCPFCGC));
        break;
    // Without a known kind of registration there is no mask to choose, so the number is printed as
    // stored.
    default: l.Add(" Nome / Inscrição: " + p.Nome + " / " + p.NumeroCPFCGC);
    }
    const TgbEndereco& e = p.Endereco;
    // The fields are joined only to test them together: one filled field is enough for the line,
    // and the dashes between empty neighbours are printed with it. The postal code takes 5 + 3
    // digits, 01001000 becoming 01001-000.
    if (!Trim(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado() + e.CEP()).empty())
        l.Add(" Endereço        : " + e.Rua + " " + e.Numero + " " + e.Complemento + " - " + e.Bairro + " - " +
              e.Cidade + " - " + e.Estado() + " - " + FormatMaskText("#####\\-##;0; ", e.CEP()));
    const TgbContaBancaria& c = p.ContaBancaria;
    // The bank code alone decides: a branch or account number without it is not printed.
    if (!Trim(c.Banco.Codigo()).empty())
        l.Add(" Banco/Ag./Conta : " + c.Banco.Codigo() + "-" + c.Banco.Digito() + " - " + c.Banco.Nome() + " / " +
              Trim(c.CodigoAgencia) + " / " + Trim(c.NumeroConta) + "-" + Trim(c.DigitoConta));
}

}  // namespace

// Builds the report in memory and returns it by value; saving or showing it is left to the caller.
// A header framed by 80 equals signs comes first, then one block per title closed by 80 dashes;
// with no titles the result is the header alone. Lines without a value are left out, so a reader
// must look for labels, not for line positions.
TStringList TgbCobranca::GerarRelatorio() const
{
    TStringList l;
    const std::string igual(80, '='), traco(80, '-');
    l.Add(igual);
    l.Add("");
    l.Add("Nome do arquivo  : " + NomeArquivo);
    l.Add("Número do arquivo: " + IntToStr(NumeroArquivo));
    l.Add("Data do arquivo  : " + DateTimeToStr(DataArquivo));
    l.Add(LayoutArquivo == laCNAB240   ? "Layout do arquivo: CNAB240"
          : LayoutArquivo == laCNAB400 ? "Layout do arquivo: CNAB400"
                                       : "Layout do arquivo: Outro");
    // The initial value is the text for every kind without a case, which is why the default only
    // breaks.
    const char* movimento = "Outro";
    switch (TipoMovimento) {
    case tmRemessa: movimento = "Remessa"; break;
    case tmRetorno: movimento = "Retorno"; break;
    case tmRemessaTeste: movimento = "Remessa - Teste"; break;
    case tmRetornoTeste: movimento = "Retorno - Teste"; break;
    case tmremPagto: movimento = "Remessa Pagamento"; break;
    case tmRetPagto: movimento = "Retorno Pagamento"; break;
    case tmRemCheque: movimento = "Remessa de Cheques"; break;
    case tmRetCheque: movimento = "Retorno de Cheques"; break;
    default: break;
    }
    l.Add(std::string("Tipo de movimento: ") + movimento);
    l.Add("");
    l.Add(igual);

    const Currency zero;
    for (int i = 0; i < Titulos.Count(); ++i) {
        const TgbTitulo& t = Titulos[i];
        // These three helpers keep optional lines out of the report by adding label and value only
        // when there is a value. Blank means empty after Trim, but the text itself is added
        // untrimmed.
        auto se_texto = [&](const char* rotulo, const std::string& v) {
            if (!Trim(v).empty()) l.Add(rotulo + v);
        };
        // A zero date counts as one that was not given.
        auto se_data = [&](const char* rotulo, TDateTime d) {
            if (d != 0) l.Add(rotulo + DateToStr(d));
        };
        // Strictly greater than zero: a negative amount is left out just like a zero one, yet if
        // it is a term of the credit computed below it still counts there.
        auto se_valor = [&](const char* rotulo, Currency v) {
            if (v > zero) l.Add(rotulo + valor(v));
        };
        l.Add("");
        l.Add("Tipo ocorrência  : " + ocorrencia(t.TipoOcorrencia));
        l.Add(servico(t.TipoServico));
        l.Add(lancamento(t.FormaLancamento));
        l.Add(camara(t.CamaraCentralizadora));
        // The description is preferred and the raw code is the fallback. Without a code nothing is
        // printed, even if a description is there.
        if (!Trim(t.OcorrenciaOriginal).empty())
            l.Add("Ocorrênc original: " +
                  (!Trim(t.DescricaoOcorrenciaOriginal).empty() ? t.DescricaoOcorrenciaOriginal : t.OcorrenciaOriginal));
        se_texto("Motivo rejeição  : ", t.MotivoRejeicaoComando);
        se_texto("Seu número       : ", t.SeuNumero);
        // The check digit is asked for only once the number is known to be filled, so a title not
        // yet numbered does not reach DigitoNossoNumero.
        if (!Trim(t.NossoNumero).empty()) l.Add("Nosso número     : " + t.NossoNumero + "-" + t.DigitoNossoNumero());
        se_texto("Carteira         : ", t.Carteira);
        se_texto("Número documento : ", t.NumeroDocumento);
        se_data("Data documento   : ", t.DataDocumento);
        se_data("Data vencimento  : ", t.DataVencimento);
        se_data("Data ocorrência  : ", t.DataOcorrencia);
        se_data("Data crédito     : ", t.DataCredito);
        l.Add("Valor documento  : " + valor(t.ValorDocumento));
        se_valor("Despesa cobrança : ", t.ValorDespesaCobranca);
        se_data("Abatimento até   : ", t.DataAbatimento);
        se_valor("Valor abatimento : ", t.ValorAbatimento);
        // The date decides how the same amount is labelled: with one, a limit date plus a discount
        // per day; without one, a single total. A date without an amount prints nothing, because
        // the amount is tested first.
        if (t.ValorDesconto > zero) {
            if (t.DataDesconto != 0) {
                l.Add("Desconto até     : " + DateToStr(t.DataDesconto));
                l.Add("Vr. desconto/dia : " + valor(t.ValorDesconto));
            } else {
                l.Add("Valor desconto   : " + valor(t.ValorDesconto));
            }
        }
        // Same rule as the discount, with the date read as the start of the interest instead of
        // the end of the discount.
        if (t.ValorMoraJuros > zero) {
            if (t.DataMoraJuros != 0) {
                l.Add("Juros a partir de: " + DateToStr(t.DataMoraJuros));
                l.Add("Valor juros/dia  : " + valor(t.ValorMoraJuros));
            } else {
                l.Add("Valor mora/juros : " + valor(t.ValorMoraJuros));
            }
        }
        se_valor("Outros acréscimos: ", t.ValorOutrosCreditos);
        se_valor("Valor IOF        : ", t.ValorIOF);
        // Computed here from the title's amounts, and only when there is a credit date. With
        // 1000.00 due, a 2.50 fee, a 10.00 discount and 5.00 interest it shows 1000.00 - 2.50 -
        // 10.00 + 5.00 = 992.50. ValorOutrasDespesas is deducted without having a line of its own
        // and ValorIOF is printed but is not a term, so the printed amounts need not add up to
        // this line.
        if (t.DataCredito != 0)
            l.Add("Valor do crédito : " + valor(t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento -
                                               t.ValorDesconto + t.ValorMoraJuros + t.ValorOutrosCreditos -
                                               t.ValorOutrasDespesas));
        se_data("Protestar em     : ", t.DataProtesto);
        se_data("Baixar em        : ", t.DataBaixa);

        const TgbCedente& c = t.Cedente;
        l.Add("CEDENTE");
        parte(l, c);
        if (!Trim(c.CodigoCedente + c.DigitoCodigoCedente).empty())
            l.Add(" Código cedente  : " + Trim(c.CodigoCedente) + "-" + Trim(c.DigitoCodigoCedente));
        // Both fields are reported for bank code 104 alone; for any other bank they stay out even
        // when filled.
        if (Trim(c.ContaBancaria.Banco.Codigo()) == "104") {
            se_texto(" Código do Compromisso : ", Trim(c.CodCompromisso));
            se_texto(" Parâmetro de Transmissão : ", Trim(c.ParametroTransmissao));
        }
        l.Add("SACADO");
        parte(l, t.Sacado);
        // Text() joins the instructions with line breaks and the result goes in as one item, so
        // three instructions raise Count by one, not by three. Code that walks the report item by
        // item must expect line breaks inside an item.
        if (!Trim(t.Instrucoes.Text()).empty()) {
            l.Add("<INSTRUÇÕES>     :");
            l.Add(t.Instrucoes.Text());
        }
        l.Add("");
        l.Add(traco);
    }
    return l;
}
