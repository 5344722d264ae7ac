// The banking model: defaults, copies, owning lists and the properties reached through plug-ins.
#include <gtest/gtest.h>

#include <stdexcept>

#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"

// Writers and readers map these to file codes by position.
static_assert(laCNAB240 == 1 && laCNAB400 == 6 && laCNAB500 == 9 && laOutro == 10 &&
              laART391 == 16);
// These are samples along each enumeration. Adding or removing a value ahead of a pinned one
// shifts its number and stops the build here, before a wrong code can reach a file. A new value
// put after the last pinned one goes unnoticed.
static_assert(tmRetPagto == 6 && TmRetDarf == 7 && tmRetCheque == 9);
static_assert(toRemessaRejeitada == 15 && toRetornoEntradaTitulo == 16 &&
              toRetornoOutrasOcorrencias == 74);
static_assert(edRecibo == 31 && edWarrant == 34);
static_assert(tsPagtoCt_Trib_Impostos == 20 && cspagtoprebenda == 22 &&
              flPagConcessionarias == 36 && tmRetOutros == 13 && flOutros == 6);
static_assert(tcrCobrancaCaucionadaRapida == 7 && ebBancoNaoReemite == 3 && adNao == 1);
// Both enumerations are held in one byte, which limits them to 256 values.
static_assert(sizeof(TTipoOcorrencia) == 1 && sizeof(TLayoutArquivo) == 1);

namespace {

// The prefix s goes into each free text, so values differ by field and by person: "ced" gives
// "cedrua" and "cedextra", "sac" gives "sacrua". A copy that swaps two fields, or the Cedente and
// the Sacado, is then caught. A property added to the person belongs here and in
// expect_same_pessoa.
void fill_pessoa(TgbPessoa& p, const std::string& s)
{
    p.NumeroInscricao = s + "insc";
    p.TipoInscricao = tiOutro;
    p.NumeroCPFCGC = s + "cpf";
    p.Nome = s + "nome";
    p.Endereco.Rua = s + "rua";
    p.Endereco.Numero = s + "num";
    p.Endereco.Complemento = s + "compl";
    p.Endereco.Bairro = s + "bairro";
    p.Endereco.Cidade = s + "cidade";
    // State, postal code and bank code go through setters that cut or change what they get. These
    // values already have the permitted length, so they come back as written, but they are the
    // same for each person.
    p.Endereco.SetEstado("RS");
    p.Endereco.SetCEP("90000123");
    p.Endereco.EMail = s + "@mail";
    auto& c = p.ContaBancaria;
    c.Banco.SetCodigo("341");
    c.CodigoAgencia = s + "ag";
    c.DigitoAgencia = s + "dag";
    c.CodigoAgenciaReceptora = s + "agr";
    c.DigitoAgenciaReceptora = s + "dagr";
    c.NumeroConta = s + "conta";
    c.DigitoConta = s + "dc";
    c.ContaPoupanca = true;
    c.NomeCliente = s + "cliente";
    c.NomeAgencia = s + "nomeag";
    c.CampoExtra = s + "extra";
    c.PermiteDebitoConta = true;
    c.CodTipoChavePIX = s + "tpix";
    c.IdentificadorBanco = s + "idb";
    c.NumChavePIX = s + "pix";
    p.TipoChavePix = s + "tchave";
    p.ChavePix = s + "chave";
}

// Compares field by field with EXPECT, which carries on after a difference, so one run names each
// field that a copy lost. A field left out here would not be tested at all.
void expect_same_pessoa(const TgbPessoa& a, const TgbPessoa& b)
{
    EXPECT_EQ(a.NumeroInscricao, b.NumeroInscricao);
    EXPECT_EQ(a.TipoInscricao, b.TipoInscricao);
    EXPECT_EQ(a.NumeroCPFCGC, b.NumeroCPFCGC);
    EXPECT_EQ(a.Nome, b.Nome);
    EXPECT_EQ(a.Endereco.Rua, b.Endereco.Rua);
    EXPECT_EQ(a.Endereco.Numero, b.Endereco.Numero);
    EXPECT_EQ(a.Endereco.Complemento, b.Endereco.Complemento);
    EXPECT_EQ(a.Endereco.Bairro, b.Endereco.Bairro);
    EXPECT_EQ(a.Endereco.Cidade, b.Endereco.Cidade);
    EXPECT_EQ(a.Endereco.Estado(), b.Endereco.Estado());
    EXPECT_EQ(a.Endereco.CEP(), b.Endereco.CEP());
    EXPECT_EQ(a.Endereco.EMail, b.Endereco.EMail);
    const auto& x = a.ContaBancaria;
    const auto& y = b.ContaBancaria;
    EXPECT_EQ(x.Banco.Codigo(), y.Banco.Codigo());
    EXPECT_EQ(x.CodigoAgencia, y.CodigoAgencia);
    EXPECT_EQ(x.DigitoAgencia, y.DigitoAgencia);
    EXPECT_EQ(x.CodigoAgenciaReceptora, y.CodigoAgenciaReceptora);
    EXPECT_EQ(x.DigitoAgenciaReceptora, y.DigitoAgenciaReceptora);
    EXPECT_EQ(x.NumeroConta, y.NumeroConta);
    EXPECT_EQ(x.DigitoConta, y.DigitoConta);
    EXPECT_EQ(x.ContaPoupanca, y.ContaPoupanca);
    EXPECT_EQ(x.NomeCliente, y.NomeCliente);
    EXPECT_EQ(x.NomeAgencia, y.NomeAgencia);
    EXPECT_EQ(x.CampoExtra, y.CampoExtra);
    EXPECT_EQ(x.PermiteDebitoConta, y.PermiteDebitoConta);
    EXPECT_EQ(x.CodTipoChavePIX, y.CodTipoChavePIX);
    EXPECT_EQ(x.IdentificadorBanco, y.IdentificadorBanco);
    EXPECT_EQ(x.NumChavePIX, y.NumChavePIX);
    EXPECT_EQ(a.TipoChavePix, b.TipoChavePix);
    EXPECT_EQ(a.ChavePix, b.ChavePix);
}

// Every property away from its default, so that a copy that drops one shows it.
void fill_titulo(TgbTitulo& t)
{
    t.TipoOcorrencia = toRetornoLiquidado;
    t.TipoServico = tspagamentofornecedor;
    t.ComplTipoServico = cspagtotitulos;
    t.FormaLancamento = flguiagpsart300;
    t.CamaraCentralizadora = ccCred;
    t.IdentificadorDocumento = idGps;
    t.OcorrenciaOriginal = "06";
    t.DescricaoOcorrenciaOriginal = "Liquidação";
    t.MotivoRejeicaoComando = "A1";
    t.TipoRegistro = "G";
    t.OcorrenciaPgto1 = "o1"; t.OcorrenciaPgto2 = "o2"; t.OcorrenciaPgto3 = "o3";
    t.OcorrenciaPgto4 = "o4"; t.OcorrenciaPgto5 = "o5";
    t.CodOcorrenciaPgto1 = "c1"; t.CodOcorrenciaPgto2 = "c2"; t.CodOcorrenciaPgto3 = "c3";
    t.CodOcorrenciaPgto4 = "c4"; t.CodOcorrenciaPgto5 = "c5";
    t.DescricaoMotivoRejeicaoComando = "motivo";
    t.LocalPagamento = "local";
    t.SeuNumero = "seu";
    t.NossoNumero = "12345";
    t.CodBarraPgto = "8466";
    t.NumeroDocumento = "doc";
    t.codigoReceita = "2100";
    t.Carteira = "17";
    t.VariacaoCarteira = "019";
    t.AceiteDocumento = adSim;
    t.EspecieDocumento = edDuplicataMercantil;
    // The dates run on from one number to the next so that no two are equal, and a date copied
    // into the wrong property shows up.
    t.DataProcessamento = 45001;
    t.DataDocumento = 45002;
    // The half is a time of day, noon: a copy that kept whole days would lose it.
    t.DataVencimento = 45003.5;
    t.Competencia = "03/2026";
    t.DataOcorrencia = 45004;
    t.DataCredito = 45005;
    t.DataAbatimento = 45006;
    t.DataDesconto = 45007;
    t.DataMoraJuros = 45008;
    t.DataProtesto = 45009;
    t.DataBaixa = 45010;
    // The raw amounts differ from each other for the same reason as the dates, and none is zero,
    // which is what a new title has.
    t.ValorDocumento = Currency::from_raw(1234567);
    t.ValorBruto = Currency::from_raw(2);
    t.ValorDespesaCobranca = Currency::from_raw(3);
    t.ValorAbatimento = Currency::from_raw(4);
    t.ValorDesconto = Currency::from_raw(5);
    t.ValorMoraJuros = Currency::from_raw(6);
    t.ValorMulta = Currency::from_raw(7);
    t.ValorIOF = Currency::from_raw(8);
    t.ValorOutrasDespesas = Currency::from_raw(9);
    t.ValorOutrosCreditos = Currency::from_raw(10);
    t.Valorpagamento = Currency::from_raw(11);
    t.ValorTaxaRegistro = Currency::from_raw(12);
    t.ValorLancamento = Currency::from_raw(13);
    t.EmissaoBoleto = ebBancoReemite;
    t.Mensagem = "mensagem";
    t.TipoCobrancaRemessa = tcrCobrancaVendor;
    t.PerMultaPadrao = "2,00";
    t.DescAposVencimento = true;
    t.TipoMulta = 1;
    t.ValMulta = Currency::from_raw(14);
    t.DataMulta = 5;
    t.TipoOcorrenciaInt = "02";
    t.TipoLancamentoCobranca = "L";
    t.NumNfe = "999";
    t.ValTotalNfe = Currency::from_raw(15);
    t.DataEmissaoNfe = 45011;
    t.NumChaveNfe = "chave";
    t.AutenticacaoPagamento = "aut";
    t.ProtocoloPagamento = "prot";
    t.TipoJuros = 3;
    t.InstrucaoMovimento = insMovLiberado;
    // Different prefixes keep the two persons apart; the fields that only the Cedente has are set
    // by hand after the call.
    fill_pessoa(t.Cedente, "ced");
    t.Cedente.CodigoCedente = "1234567";
    t.Cedente.DigitoCodigoCedente = "8";
    t.Cedente.CodCompromisso = "comp";
    t.Cedente.ParametroTransmissao = "pt";
    fill_pessoa(t.Sacado, "sac");
    t.Instrucoes.Add("primeira");
    t.Instrucoes.Add("segunda");
}

// The cast to the base compares the plain fields in one go, so a difference there is reported
// without naming the field. The persons and the instructions are not part of that base and need
// their own comparisons.
void expect_same_titulo(const TgbTitulo& a, const TgbTitulo& b)
{
    EXPECT_TRUE(static_cast<const gb_titulo_fields&>(a) == static_cast<const gb_titulo_fields&>(b));
    expect_same_pessoa(a.Cedente, b.Cedente);
    EXPECT_EQ(a.Cedente.CodigoCedente, b.Cedente.CodigoCedente);
    EXPECT_EQ(a.Cedente.DigitoCodigoCedente, b.Cedente.DigitoCodigoCedente);
    EXPECT_EQ(a.Cedente.CodCompromisso, b.Cedente.CodCompromisso);
    EXPECT_EQ(a.Cedente.ParametroTransmissao, b.Cedente.ParametroTransmissao);
    expect_same_pessoa(a.Sacado, b.Sacado);
    EXPECT_EQ(a.Instrucoes, b.Instrucoes);
}

// Counts its own destruction, to see which list operations free an item.
struct ProbeTitulo : TgbTitulo {
    // Holds a reference to the caller's counter, so the counter has to outlive the list that owns
    // the probe.
    explicit ProbeTitulo(int& destroyed) : m_destroyed(destroyed) {}
    // The list holds its items as TgbTitulo. The count works because the base destructor is
    // virtual, so freeing an item through the base still arrives here.
    ~ProbeTitulo() override { ++m_destroyed; }
    int& m_destroyed;
};

// The cheque lines come from the plug-in side; a stand-in line shows what Assign takes.
class ChequeLines : public ::testing::Test {
protected:
    // plugin_hooks() is shared by the whole test program. The hook in place is kept first and put
    // back in TearDown, which googletest also calls after a failed assertion, so other tests find
    // it as it was.
    void SetUp() override
    {
        saved = plugin_hooks().linha_cheque;
        plugin_hooks().linha_cheque = [](const TgbCheque& c) {
            // The bank code "falha" makes the hook throw, which gives a test a way to see what
            // happens when the line cannot be built.
            if (c.CodigoBanco == "falha") throw std::runtime_error("no line");
            return "built " + c.CodigoBanco;
        };
    }
    void TearDown() override { plugin_hooks().linha_cheque = saved; }
    std::function<std::string(const TgbCheque&)> saved;
};

}  // namespace

TEST(TgbBanco, CodigoIsEmptyOrThreeCharacters)
{
    // Short codes are filled with zeros on the left, long ones keep their last three digits, and a
    // code of zeros is no code. The digits agree with modulo 11 and weights 2, 3, 4 from the
    // right: 237 gives 14 + 9 + 8 = 31, remainder 9, digit 2; 104 gives 12, remainder 1, and the
    // 10 that results is written 0.
    const struct { const char* valor; const char* codigo; const char* digito; } casos[] = {
        {"1", "001", "9"}, {"237", "237", "2"}, {"104", "104", "0"}, {"341", "341", "7"},
        {"33", "033", "7"}, {"4321", "321", "2"}, {"12345", "345", "0"}, {" 1 ", "001", "9"},
        {"0", "", ""}, {"00", "", ""}, {"000", "", ""}, {"", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        TgbBanco banco;
        // Another code is set first, so that the empty results show that SetCodigo clears the old
        // value and does not merely leave a new object alone.
        banco.SetCodigo("999");
        banco.SetCodigo(c.valor);
        EXPECT_EQ(banco.Codigo(), c.codigo);
        EXPECT_EQ(banco.Digito(), c.digito);
        EXPECT_EQ(banco.GetDigito(), c.digito);
    }
    TgbBanco letras;
    // Letters are accepted, put in upper case and padded like digits. The failure comes later,
    // when the check digit needs numbers, so Codigo() can hold a value for which Digito() throws.
    letras.SetCodigo("ab");
    EXPECT_EQ(letras.Codigo(), "0AB");
    EXPECT_THROW(letras.Digito(), runtime::EConvertError);
}

TEST(TgbBanco, AssignGoesThroughTheCodeRule)
{
    // Assign passes the stored code through SetCodigo again. "01 " loses its blank there and is
    // padded to "001", so the copy differs from its source.
    TgbBanco a, b;
    a.SetCodigo("1?");  // the question mark becomes a blank inside the code
    EXPECT_EQ(a.Codigo(), "01 ");
    b.Assign(a);
    EXPECT_EQ(b.Codigo(), "001");
}

TEST(TgbEndereco, EstadoAndCEPAreCut)
{
    TgbEndereco e;
    // State and postal code are cut to two and eight characters without an error. Nothing is
    // padded: the code "1" further down stays "1".
    e.SetEstado("SPX");
    e.SetCEP("123456789");
    EXPECT_EQ(e.Estado(), "SP");
    EXPECT_EQ(e.CEP(), "12345678");
    // In UTF-8 each of these letters takes two bytes, so a cut at two bytes would leave only the
    // first of them.
    e.SetEstado("ÁÉÍ");  // characters, not bytes
    EXPECT_EQ(e.Estado(), "ÁÉ");
    e.SetCEP("1");
    EXPECT_EQ(e.CEP(), "1");
    TgbEndereco copia;
    copia.Assign(e);
    EXPECT_EQ(copia.Estado(), "ÁÉ");
    EXPECT_EQ(copia.CEP(), "1");
}

TEST(TgbTitulo, NewTitleHasItsDefaults)
{
    // Writers and readers start from these values when nobody sets a property, so a changed
    // default can change files without any change in the code that writes them.
    TgbTitulo t;
    EXPECT_EQ(t.Owner(), nullptr);
    EXPECT_EQ(t.TipoMulta, 2);
    EXPECT_EQ(t.TipoOcorrenciaInt, "01");
    EXPECT_EQ(t.EspecieDocumento, edRecibo);
    EXPECT_EQ(t.AceiteDocumento, adNao);
    EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.TipoOcorrencia, toRemessaRegistrar);
    EXPECT_EQ(t.TipoServico, tspagtodiversos);
    EXPECT_EQ(t.ComplTipoServico, cscreditoconta);
    EXPECT_EQ(t.FormaLancamento, flcreditocontacorrente);
    EXPECT_EQ(t.CamaraCentralizadora, ccted);
    EXPECT_EQ(t.IdentificadorDocumento, idDarf);
    EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
    EXPECT_EQ(t.TipoCobrancaRemessa, tcrCarteira);
    EXPECT_EQ(t.InstrucaoMovimento, insMovBloqueado);
    EXPECT_EQ(t.TipoJuros, 0);
    EXPECT_EQ(t.DataMulta, 0);
    EXPECT_FALSE(t.DescAposVencimento);
    // Zero is how the model says "no date", the same value the readers leave for a blank date.
    EXPECT_EQ(t.DataVencimento, 0);
    EXPECT_EQ(t.ValorDocumento, Currency());
    EXPECT_EQ(t.NossoNumero, "");
    EXPECT_EQ(t.Instrucoes.Count(), 0);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "");
    EXPECT_EQ(t.Sacado.TipoInscricao, tiPessoaFisica);
}

TEST(TgbTitulo, InstrucoesAreCopiedIn)
{
    TStringList linhas;
    linhas.Add("Não receber após o vencimento");
    TgbTitulo t;
    // The list is changed after this call and the title must keep its single line, which shows
    // that the title holds its own copy.
    t.SetInstrucoes(linhas);
    linhas.Add("outra");
    ASSERT_EQ(t.Instrucoes.Count(), 1);
    EXPECT_EQ(t.Instrucoes[0], "Não receber após o vencimento");
}

TEST(TgbTituloList, AddStoresAnIndependentCopyOfEveryProperty)
{
    TgbTituloList lista;
    gb_component dono;
    // Declared after dono and released before it, so the owner still exists when the title is
    // destroyed.
    auto original = std::make_unique<TgbTitulo>(&dono);
    original->Name = "titulo1";
    original->Tag = 7;
    fill_titulo(*original);

    // Add returns the index of the new title. Adding the same object twice is allowed and gives
    // two separate titles, because what is stored is a copy.
    EXPECT_EQ(lista.Add(*original), 0);
    EXPECT_EQ(lista.Add(*original), 1);
    TgbTitulo& copia = lista.Items(0);
    EXPECT_NE(&copia, original.get());
    expect_same_titulo(copia, *original);
    // The kind of a tax guide, its record kind, message and the account's extra field travel too.
    EXPECT_EQ(copia.IdentificadorDocumento, idGps);
    EXPECT_EQ(copia.TipoRegistro, "G");
    EXPECT_EQ(copia.Mensagem, "mensagem");
    EXPECT_EQ(copia.Cedente.ContaBancaria.CampoExtra, "cedextra");
    // Name, tag and owner stay the new title's.
    EXPECT_EQ(copia.Name, "");
    EXPECT_EQ(copia.Tag, 0);
    EXPECT_EQ(copia.Owner(), nullptr);

    // The changes go to different depths: a plain field, the address inside a person, the bank
    // inside the account inside a person, and the list of instructions. Sharing at one of these
    // levels would show in the copy.
    original->NossoNumero = "99";
    original->Cedente.Endereco.Rua = "outra";
    original->Cedente.ContaBancaria.Banco.SetCodigo("1");
    original->Instrucoes.Clear();
    EXPECT_EQ(copia.NossoNumero, "12345");
    EXPECT_EQ(copia.Cedente.Endereco.Rua, "cedrua");
    EXPECT_EQ(copia.Cedente.ContaBancaria.Banco.Codigo(), "341");
    EXPECT_EQ(copia.Instrucoes.Count(), 2);

    // After the original is gone the second copy must still read correctly, so nothing in it may
    // point back to its source.
    original.reset();
    EXPECT_EQ(lista[1].NossoNumero, "12345");
    EXPECT_EQ(lista.Count(), 2);
}

// A reader may fill one title, add it, then change it for the next record. If the list kept a
// reference, the three entries would all read "3".
TEST(TgbTituloList, AReaderCanReuseOneWorkingTitle)
{
    TgbTituloList lista;
    TgbTitulo trabalho;
    for (const char* numero : {"1", "2", "3"}) {
        trabalho.NossoNumero = numero;
        lista.Add(trabalho);
    }
    ASSERT_EQ(lista.Count(), 3);
    EXPECT_EQ(lista[0].NossoNumero, "1");
    EXPECT_EQ(lista[2].NossoNumero, "3");
}

TEST(TgbTituloList, InsertSetItemAndRemoveWorkOnTheObjectsThemselves)
{
    // Declared outside the block because the list's own destructor, at the end of the block, still
    // counts on it.
    int destroyed = 0;
    {
        TgbTituloList lista;
        lista.Add(TgbTitulo());
        auto probe = std::make_unique<ProbeTitulo>(destroyed);
        // The plain pointer is taken before the move. Ownership passes to the list, and p serves
        // only to compare addresses.
        ProbeTitulo* p = probe.get();
        lista.Insert(0, std::move(probe));
        EXPECT_EQ(&lista.Items(0), p);  // the object itself, not a copy
        EXPECT_EQ(lista.IndexOf(p), 0);
        EXPECT_EQ(lista.Count(), 2);

        // An equal title is another object.
        TgbTitulo igual;
        // Search and removal go by address, not by content: igual has the same values as the plain
        // title in the list and is still not found.
        EXPECT_EQ(lista.IndexOf(&igual), -1);
        EXPECT_EQ(lista.Remove(&igual), -1);

        // Writing an item frees the one that was there.
        auto other = std::make_unique<ProbeTitulo>(destroyed);
        ProbeTitulo* q = other.get();
        lista.SetItem(0, std::move(other));
        // The first probe has been freed by SetItem, so p must not be used from here on.
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(&lista[0], q);
        // The same object again frees nothing.
        lista.SetItem(0, std::unique_ptr<TgbTitulo>(q));
        // The pointer handed in was the very object already at that index. Freeing the old item as
        // usual would have destroyed the one just stored, so the count must not move.
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(&lista[0], q);

        // The list holds a probe at 0 and a plain title at 1. With true only the exact class
        // counts, so TgbTitulo is found at 1; with false a derived class will do, so it is found
        // at 0. The second argument is where the search starts.
        EXPECT_EQ(lista.FindInstanceOf<ProbeTitulo>(), 0);
        EXPECT_EQ(lista.FindInstanceOf<ProbeTitulo>(true, 1), -1);
        EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(true), 1);
        EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(false), 0);

        // Remove returns the index the object had and frees it, which brings the count to 2; q is
        // no longer valid afterwards.
        EXPECT_EQ(lista.Remove(q), 0);
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(lista.Count(), 1);

        // Index 1 equals Count() at this point: inserting at the very end is allowed, and only an
        // index beyond it is an error.
        lista.Insert(1, std::make_unique<ProbeTitulo>(destroyed));
        lista.Insert(0, std::make_unique<ProbeTitulo>(destroyed));
        lista.Clear();
        // Clear frees the two probes just inserted, 2 + 2 = 4. One more is inserted afterwards to
        // check the destructor separately.
        EXPECT_EQ(destroyed, 4);
        lista.Insert(0, std::make_unique<ProbeTitulo>(destroyed));
    }
    EXPECT_EQ(destroyed, 5);  // the list frees what it still holds
}

TEST(TgbTituloList, BadIndexesAndDoubleOwnershipAreRefused)
{
    TgbTituloList lista;
    lista.Add(TgbTitulo());
    // Caught by hand, not with EXPECT_THROW, because the text with the index in it is part of what
    // is checked.
    try {
        lista.Items(1);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (1)");
    }
    EXPECT_THROW(lista[-1], std::out_of_range);
    // With one title, Insert would accept 0 and 1, while SetItem needs an existing item and
    // accepts only 0. Each is tried with the first index beyond its range.
    EXPECT_THROW(lista.Insert(2, std::make_unique<TgbTitulo>()), std::out_of_range);
    EXPECT_THROW(lista.SetItem(1, std::make_unique<TgbTitulo>()), std::out_of_range);
    EXPECT_THROW(lista.Insert(0, nullptr), std::invalid_argument);

    // An object held twice would be freed twice; the list keeps the one it has.
    TgbTitulo* held = &lista[0];
    // The temporary unique_ptr claims an object that the list already owns. Refusing it must also
    // make it let go of the object without freeing it, or the list would be left holding a dead
    // title.
    EXPECT_THROW(lista.Insert(1, std::unique_ptr<TgbTitulo>(held)), std::invalid_argument);
    lista.Add(TgbTitulo());
    // The object sits at index 0 and is offered for index 1, so the list has to look through its
    // other entries and not just at the one being replaced.
    EXPECT_THROW(lista.SetItem(1, std::unique_ptr<TgbTitulo>(held)), std::invalid_argument);
    EXPECT_EQ(lista.Count(), 2);
    EXPECT_EQ(&lista[0], held);
}

TEST_F(ChequeLines, AddCopiesEveryPropertyAndTheLineAsItReadsNow)
{
    TgbCheque c;
    // Set away from the defaults, with amounts and dates that differ from each other, for the same
    // reason as in fill_titulo.
    c.AgDevolucao = 1; c.CtDevolucao = 2;
    c.CodigoBanco = "237"; c.CodigoAgencia = "1234"; c.NumeroConta = "56789"; c.DvConta = "0";
    c.CamaraCompensacao = "018"; c.NumeroCheque = "000123";
    c.NumeroLote = 4; c.TipoRegistro = 5; c.NumeroRegistro = 6; c.Segmento = "D";
    c.FormaLancamento = flCarteiraVinculada; c.FormaEntradaCheque = feCMC7;
    c.ValorCheque = Currency::from_raw(10000); c.DtaCapturaCheque = 45000;
    c.DtaDepositoCheque = 45001; c.DtaCreditoCheque = 45002; c.SeuNumero = "seu";
    c.ValJuros = Currency::from_raw(1); c.ValIOF = Currency::from_raw(2);
    c.ValOutrosEncargos = Currency::from_raw(3); c.ValTxJuros = Currency::from_raw(4);
    c.NumContratoOpEmprestimo = "contrato";
    c.CodOcorrencia1 = "1"; c.DesOcorrencia1 = "um"; c.CodOcorrencia5 = "5"; c.DesOcorrencia5 = "cinco";
    c.TipoMovimentoRemessa = tmRemSinistro; c.TipoMovimentoArquivo = tmcRetorno;
    c.Bordero = 7; c.TipoRetornoArquivo = "R"; c.TipoMovRetorno = tmRetChequeDevolvido;
    fill_pessoa(c.Cedente, "ced");
    c.Cedente.CodigoCedente = "99";
    fill_pessoa(c.Emitente, "emi");

    TgbChequeList lista;
    // Not typed: the copy keeps the line built from the cheque at this moment.
    lista.Add(c);
    TgbCheque& built = lista[0];
    EXPECT_TRUE(static_cast<const gb_cheque_fields&>(built) == static_cast<const gb_cheque_fields&>(c));
    expect_same_pessoa(built.Cedente, c.Cedente);
    EXPECT_EQ(built.Cedente.CodigoCedente, "99");
    expect_same_pessoa(built.Emitente, c.Emitente);
    // With the flag on, the copy returns the line stored in it. The bank is changed afterwards,
    // and "built 237" instead of "built 001" proves that the line was made once, when the cheque
    // was added.
    built.UsarCMC7Digitado = true;
    built.CodigoBanco = "001";
    EXPECT_EQ(built.CMC7Cheque(), "built 237");

    // Typed and to be used: the typed line itself.
    c.SetCMC7Cheque("<23712345<0180001235>000056789<");
    // With the flag on and the form still feCMC7, the typed line is what the cheque reads as, so
    // Add stores that text and the hook's result does not appear.
    c.UsarCMC7Digitado = true;
    lista.Add(c);
    EXPECT_EQ(lista[1].CMC7Cheque(), "<23712345<0180001235>000056789<");
    EXPECT_TRUE(lista[1].UsarCMC7Digitado);
}

TEST_F(ChequeLines, TheTypedLineIsUsedOnlyForCMC7Capture)
{
    // The defaults matter to what follows: the form is already feCMC7 and the flag is off, so a
    // single condition is missing for the typed line to be used.
    TgbCheque c;
    EXPECT_EQ(c.TipoRegistro, 3);
    EXPECT_EQ(c.FormaEntradaCheque, feCMC7);
    EXPECT_EQ(c.FormaLancamento, flChequeAVista);
    EXPECT_EQ(c.TipoMovRetorno, tmRetChequeEmCarteira);
    EXPECT_EQ(c.TipoServico, tscCustodiaCheques);
    EXPECT_FALSE(c.UsarCMC7Digitado);

    c.CodigoBanco = "341";
    c.SetCMC7Cheque("typed");
    // A typed line alone changes nothing. It takes both the flag and the form feCMC7, and the next
    // steps switch one and then the other.
    EXPECT_EQ(c.CMC7Cheque(), "built 341");
    c.UsarCMC7Digitado = true;
    EXPECT_EQ(c.CMC7Cheque(), "typed");
    c.FormaEntradaCheque = feLinha1;
    EXPECT_EQ(c.CMC7Cheque(), "built 341");
    // A line that cannot be built is empty, not an error.
    c.CodigoBanco = "falha";
    // The hook throws for this code and the error is swallowed. That differs from a hook that was
    // not installed at all, which raises an error, as the PluginHooks test shows.
    EXPECT_EQ(c.GetCMC7Cheque(), "");
}

TEST(PluginHooks, ComputedPropertiesFailClearlyUntilTheRegistryIsInstalled)
{
    // A copy of the whole set of hooks, put back in the last line, because other tests of the
    // program share them.
    const gb_plugin_hooks instalados = plugin_hooks();
    // Empty hooks stand for a program that has not installed its registry. Each computed property
    // must then raise logic_error and not return an empty value that could end up in a file.
    plugin_hooks() = gb_plugin_hooks();
    TgbBanco banco;
    banco.SetCodigo("1");
    TgbTitulo t;
    TgbCheque c;
    EXPECT_THROW(banco.Nome(), std::logic_error);
    EXPECT_THROW(t.DigitoNossoNumero(), std::logic_error);
    EXPECT_THROW(t.CodigoBarra(), std::logic_error);
    try {
        c.CMC7Cheque();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        // The message has to name the property that was asked for, so whoever meets the error
        // knows which hook was not there.
        EXPECT_NE(std::string(e.what()).find("TgbCheque.CMC7Cheque"), std::string::npos);
    }

    // The bank and the title were made before these hooks were set and still use them, so hooks
    // are looked up at the time of the call and not when an object is created.
    plugin_hooks().nome_banco = [](const TgbBanco& b) { return "BANCO " + b.Codigo(); };
    plugin_hooks().digito_nosso_numero = [](const TgbTitulo& x) { return x.NossoNumero + "-X"; };
    t.NossoNumero = "12";
    EXPECT_EQ(banco.Nome(), "BANCO 001");
    EXPECT_EQ(t.DigitoNossoNumero(), "12-X");
    plugin_hooks() = instalados;
}

TEST(TgbCobranca, NewRunHasItsDefaultsAndEmptyLists)
{
    // The defaults belong to a return: CNAB 400 and tmRetorno. Code that writes a remittance
    // cannot count on TipoMovimento being right unless it sets it.
    TgbCobranca run;
    EXPECT_EQ(run.LayoutArquivo, laCNAB400);
    EXPECT_EQ(run.TipoMovimento, tmRetorno);
    EXPECT_EQ(run.TipoCobranca, tcComRegistro);
    EXPECT_FALSE(run.PossuiVariasContas);
    EXPECT_EQ(run.NumeroArquivo, 0);
    EXPECT_EQ(run.DataArquivo, 0);
    EXPECT_EQ(run.NomeArquivo, "");
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(run.Cheques.Count(), 0);
}

TEST(TgbCobranca, NomeFactoryIsKeptWithoutBlanksInUpperCase)
{
    TgbCobranca run;
    // Blanks go from the middle as well as from the ends, so " Net Factor " would be kept as
    // NETFACTOR, the form the tests of code 999 compare against. Accented letters keep their case,
    // so two spellings of an accented name can stay different.
    run.SetNomeFactory(" Fomento São Paulo ");
    EXPECT_EQ(run.NomeFactory(), "FOMENTOSãOPAULO");  // a-z only
    run.SetNomeFactory("outra");  // replaces, never appends
    EXPECT_EQ(run.NomeFactory(), "OUTRA");
}
