/*
 * Builds the SOAP request of each e-Frete operation as a list of text lines, and forms the
 * endpoint address and SOAP action that go with it. A public builder turns its record into a tree
 * of elements, envelope() puts the fields common to all requests in front and wraps them in the
 * operation's tags, and write() renders the tree with its indentation. Values stay raw in the tree
 * and are escaped only while being written. The service table supplies whatever differs by
 * operation, and the namespace prefixes used in the tags must match those root_start() declares
 * from it. Nothing here touches the network or the disk, and the only shared state is constant
 * tables.
 */
#include "transport/ciot/eFrete_envelopes.h"

#include <stdexcept>
#include <utility>

namespace efrete {

namespace {

// This namespace is what marks the message as SOAP 1.1; version 1.2 uses another one, so changing
// it changes the protocol the service sees.
const char* const soap_envelope_ns = "http://schemas.xmlsoap.org/soap/envelope/";

// Every service; the PEF operations keep their last request in a file of the current folder.
const service_row services[] = {
    {operation::AdicionaOperacao, "pef", "/efrete/pef", "AdicionarOperacaoTransporte",
     "/Services/PefService.asmx", "/efrete/pef/AdicionarOperacaoTransporte", 4,
     "AdicionaOperacao.xml", "adic", ""},
    {operation::AdicionaViagem, "pef", "/efrete/pef", "AdicionarViagem",
     "/Services/PefService.asmx", "/efrete/pef/AdicionarViagem", 2, "AdicionaViagem.xml", "adic",
     ""},
    {operation::CancelaOperacao, "pef", "/efrete/pef", "CancelarOperacaoTransporte",
     "/Services/PefService.asmx", "/efrete/pef/CancelarOperacaoTransporte", 1,
     "CancelaOperacao.xml", "", " "},
    {operation::EncerraOperacao, "pef", "/efrete/pef", "EncerrarOperacaoTransporte",
     "/Services/PefService.asmx", "/efrete/pef/EncerrarOperacaoTransporte", 1,
     "EncerraOperacao.xml", "enc", ""},
    {operation::GravaMotorista, "mot", "/efrete/motoristas", "Gravar",
     "/Services/MotoristasService.asmx", "/efrete/motoristas/Gravar", 2, "", "", ""},
    {operation::GravaProprietario, "prop", "/efrete/proprietarios", "Gravar",
     "/Services/ProprietariosService.asmx", "/efrete/proprietarios/Gravar", 2, "", "", ""},
    {operation::GravaVeiculo, "veic", "/efrete/veiculos", "Gravar",
     "/Services/VeiculosService.asmx", "/efrete/veiculos/Gravar", 1, "", "", ""},
    {operation::ObtemMotorista, "mot", "/efrete/motoristas", "Obter",
     "/Services/MotoristasService.asmx", "/efrete/motoristas/Obter", 2, "", "", ""},
};

// ---- elements ----

// An element of a message: a value on one line, or a group holding its children on the lines
// between its tags. A list writes its children at its own level, without tags of its own.
struct element {
    // The kind decides how write() treats the value: text is escaped, cdata is put in a CDATA
    // section, formatted goes out untouched. A group or list uses only its children, and a list
    // has no tag either.
    enum kind { text, cdata, formatted, group, list } k = text;
    std::string tag;
    std::string value;
    std::vector<element> children;
    // False drops the element with everything below it. It stands last so that the braced
    // initialisers below can omit it and get true.
    bool written = true;
};
using elements = std::vector<element>;

// Takes the raw value. Escaping it beforehand would escape it twice: "A&amp;B" would go out as
// "A&amp;amp;B".
element text(std::string tag, std::string value)
{
    return {element::text, std::move(tag), std::move(value), {}};
}
element cdata(std::string tag, std::string value)
{
    return {element::cdata, std::move(tag), std::move(value), {}};
}
// Skips escaping, so it is only for values that cannot contain markup characters, such as the
// numbers, flags and dates of the helpers below.
element formatted(std::string tag, std::string value)
{
    return {element::formatted, std::move(tag), std::move(value), {}};
}
element number(std::string tag, int value) { return formatted(std::move(tag), std::to_string(value)); }
element amount(std::string tag, double value) { return formatted(std::move(tag), FormataValor(value)); }
element boolean(std::string tag, bool value) { return formatted(std::move(tag), FormataBoolean(value)); }
element date(std::string tag, TDateTime value) { return formatted(std::move(tag), FormataDataHora(value)); }
element group(std::string tag, elements children)
{
    return {element::group, std::move(tag), {}, std::move(children)};
}
// Marks an element as sent or not after it has been built, so the arguments are evaluated even
// when the condition is false. It overwrites the mark instead of combining it: an outer when(true,
// ...) would bring back an element that an inner one had dropped.
element when(bool written, element e)
{
    e.written = written;
    return e;
}
// One element per item, standing where the list stands.
template <class Items, class Make>
element each(const Items& items, Make make)
{
    // The items go under a tagless list node, which lets a repeated element sit among fixed
    // siblings in a braced list although the number of items is known only at run time.
    element l{element::list, {}, {}, {}};
    for (const auto& item : items)
        l.children.push_back(make(item));
    return l;
}
// The items inside one wrapper element, or each standing alone when there is no wrapper.
template <class Items, class Make>
element each_in(const char* wrapper, const Items& items, Make make)
{
    // With no items, a wrapper still goes out as an empty element, while the form without a
    // wrapper writes nothing at all.
    element l = each(items, make);
    if (wrapper)
        return group(wrapper, std::move(l.children));
    return l;
}

// Works character by character on the input, so the "&" of an entity it has just added is never
// escaped again: "a<b&c" becomes "a&lt;b&amp;c". Quotes are left alone because the result is used
// only between tags, never inside an attribute. UTF-8 sequences pass through unchanged, since
// their bytes never equal these ASCII characters.
std::string escaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// "]]>" cannot stand inside one section: it ends the first after "]]" and opens a second.
std::string cdata_section(std::string_view value)
{
    std::string out = "<![CDATA[";
    for (std::size_t from = 0;;) {
        const auto at = value.find("]]>", from);
        if (at == std::string_view::npos) {
            out.append(value.substr(from));
            break;
        }
        // The cut falls between "]]" and ">". For "a]]>b" the match is at 1, so "a]]" is copied, a
        // new section is opened and the search resumes at 3 with ">b", giving
        // "<![CDATA[a]]]]><![CDATA[>b]]>". Resuming at the ">" also means the same match cannot be
        // found again, so the loop ends.
        out.append(value.substr(from, at + 2 - from));
        out += "]]><![CDATA[";
        from = at + 2;
    }
    return out + "]]>";
}

// Walks the tree depth first and appends to out, so the order of the children in the builders is
// the order of the elements in the message.
void write(const element& e, int level, const std::string& line_end, lines& out)
{
    // Tested before anything else, so a dropped group leaves neither its tags nor its children
    // behind.
    if (!e.written)
        return;
    // The children keep the list's own level, so they are indented as siblings of the elements
    // around the list.
    if (e.k == element::list) {
        for (const auto& c : e.children)
            write(c, level, line_end, out);
        return;
    }
    const std::string indent(static_cast<std::size_t>(level) * 3, ' ');
    // A group without written children still gives its start and end tags, on two lines.
    if (e.k == element::group) {
        out.push_back(indent + "<" + e.tag + ">" + line_end);
        for (const auto& c : e.children)
            write(c, level + 1, line_end, out);
        out.push_back(indent + "</" + e.tag + ">" + line_end);
        return;
    }
    const std::string value = e.k == element::text    ? escaped(e.value)
                              : e.k == element::cdata ? cdata_section(e.value)
                                                      : e.value;
    out.push_back(indent + "<" + e.tag + ">" + value + "</" + e.tag + ">" + line_end);
}

// Takes the body by value so that its elements can be moved into the request. The operation must
// have a row in the service table, or service_of() raises.
lines envelope(operation op, std::string_view schema_base, std::string_view integrador,
               elements body)
{
    const service_row& s = service_of(op);

    // These fields open every request, ahead of the operation's own. The version comes from the
    // service table because it differs by operation: 4 for AdicionaOperacao, 1 for GravaVeiculo.
    elements request = {text("obj1:Token", ""), text("obj1:Integrador", std::string(integrador)),
                        number("obj1:Versao", s.version)};
    for (auto& e : body)
        request.push_back(std::move(e));
    const std::string element_name = s.element;
    // The operation's element name is used twice, under two prefixes. For GravaVeiculo the body
    // holds veic:Gravar, and inside it obj:GravarRequest with the fields. The three Grava
    // operations share the name "Gravar" and are told apart by the prefix's namespace.
    const element soap_body = group(
        "soapenv:Body",
        {group(s.prefix + (":" + element_name),
               {group("obj:" + element_name + "Request", std::move(request))})});

    lines out;
    // The root is written by hand because its start tag carries the namespace declarations, which
    // an element cannot hold. The closing tag below must therefore be kept in step with
    // root_start(), and the body starts at level 1 to sit inside it.
    out.push_back(root_start(s, schema_base) + s.line_end);
    out.push_back(std::string(3, ' ') + "<soapenv:Header/>" + s.line_end);
    write(soap_body, 1, s.line_end, out);
    out.push_back("</soapenv:Envelope>" + std::string(s.line_end));
    return out;
}

// ---- blocks ----

element endereco(const eEndereco& e, bool with_cdata)
{
    // Picks the builder for the free-text fields: the driver and owner registrations send them as
    // CDATA, the parties of a trip operation as escaped text. House number and postal code are
    // escaped text in both.
    const auto words = with_cdata ? cdata : text;
    return group("obj:Endereco",
                 {words("obj1:Bairro", e.Bairro), words("obj1:Rua", e.Rua),
                  text("obj1:Numero", e.Numero), words("obj1:Complemento", e.Complemento),
                  text("obj1:CEP", e.CEP), number("obj1:CodigoMunicipio", e.CodigoMunicipio)});
}

// A phone with only one of its two parts is dropped whole, so no half-filled number is sent.
element telefone(const char* tag, const eTelefone& t)
{
    return when(!t.DDD.empty() && !t.Numero.empty(),
                group(tag, {text("obj1:DDD", t.DDD), text("obj1:Numero", t.Numero)}));
}

element telefones(const eTelefones& t)
{
    return group("obj:Telefones", {telefone("obj1:Celular", t.Celular),
                                   telefone("obj1:Fixo", t.Fixo), telefone("obj1:Fax", t.Fax)});
}

// The elements in last follow the common ones, inside the same tag. The Contratante uses this for
// its RNTRC, which the other parties do not send.
element pessoa(const char* tag, const ePessoa& p, elements last = {})
{
    elements children = {text("obj:NomeOuRazaoSocial", p.NomeOuRazaoSocial),
                         text("obj:CpfOuCnpj", p.CpfOuCnpj),
                         endereco(p.Endereco, false),
                         text("obj:EMail", p.EMail),
                         telefones(p.Telefones),
                         boolean("obj:ResponsavelPeloPagamento", p.ResponsavelPeloPagamento)};
    for (auto& e : last)
        children.push_back(std::move(e));
    return group(tag, std::move(children));
}

element impostos(const eImpostos& i)
{
    return group("obj:Impostos",
                 {amount("obj:IRRF", i.IRRF), amount("obj:SestSenat", i.SestSenat),
                  amount("obj:INSS", i.INSS), amount("obj:ISSQN", i.ISSQN),
                  amount("obj:OutrosImpostos", i.OutrosImpostos),
                  text("obj:DescricaoOutrosImpostos", i.DescricaoOutrosImpostos)});
}

element informacoes_bancarias(const eInformacoesBancarias& b)
{
    return group("obj:InformacoesBancarias",
                 {text("obj:InstituicaoBancaria", b.InstituicaoBancaria),
                  text("obj:Agencia", b.Agencia), text("obj:Conta", b.Conta)});
}

// The tag comes complete with its own prefix; the separate prefix is for the two children, so a
// caller has to pass both in agreement.
element tipo_valor(const std::string& tag, const std::string& prefix, const eTipoValor& v)
{
    return group(tag, {text(prefix + ":Tipo", v.Tipo), amount(prefix + ":Valor", v.Valor)});
}

// Where the two trip messages differ; the rest of their blocks is the same.
struct trip_shape {
    const char* trips;     // wrapper of all trips; nullptr: each trip stands alone
    const char* trip;      // one trip
    const char* invoices;  // wrapper of a trip's invoices; nullptr: each stands alone
    const char* invoice;   // one invoice
    const char* payments;  // wrapper of all payments; nullptr: each stands alone
    const char* payment;   // one payment
    const char* own;       // prefix of the unit of measure, calculation type and loss tolerance
    bool trip_payment;     // the trip's payment type and bank data are sent
    // the invoice's adic:DiferencaDeFrete is sent
    bool freight_difference;
};

// Opening repeats adic:Viagens once per trip and gathers a trip's invoices in one
// adic:NotasFiscais. Two trips with three invoices each give two adic:Viagens side by side, each
// with one adic:NotasFiscais holding three adic:NotaFiscal.
const trip_shape opening_shape = {nullptr, "adic:Viagens", "adic:NotasFiscais", "adic:NotaFiscal",
                                  nullptr, "adic:Pagamentos", "adic", false, true};
// Here the same tag names play other parts: adic:Viagens is the single wrapper around the
// adic:Viagem elements, and adic:NotasFiscais is one invoice, repeated. Two trips with three
// invoices each give one adic:Viagens holding two adic:Viagem, each with three adic:NotasFiscais.
const trip_shape adding_shape = {"adic:Viagens", "adic:Viagem", nullptr, "adic:NotasFiscais",
                                 "adic:Pagamentos", "adic:Pagamento", "obj", true, false};

element nota_fiscal(const eNotaFiscal& n, const trip_shape& shape)
{
    // The prefix is more than spelling: adic is bound to the operation's own namespace and obj to
    // the service's objects namespace, so the wrong one would name a different element.
    const std::string own = shape.own;
    const eDiferencaDeFrete& d = n.DiferencaDeFrete;
    return group(shape.invoice,
        {text("adic:Numero", n.Numero),
         text("adic:Serie", n.Serie),
         date("adic:Data", n.Data),
         amount("adic:ValorTotal", n.ValorTotal),
         amount("adic:ValorDaMercadoriaPorUnidade", n.ValorDaMercadoriaPorUnidade),
         number("adic:CodigoNCMNaturezaCarga", n.CodigoNCMNaturezaCarga),
         text("adic:DescricaoDaMercadoria", n.DescricaoDaMercadoria),
         text(own + ":UnidadeDeMedidaDaMercadoria", n.UnidadeDeMedidaDaMercadoria),
         text(own + ":TipoDeCalculo", n.TipoDeCalculo),
         amount("adic:ValorDoFretePorUnidadeDeMercadoria", n.ValorDoFretePorUnidadeDeMercadoria),
         amount("adic:QuantidadeDaMercadoriaNoEmbarque", n.QuantidadeDaMercadoriaNoEmbarque),
         tipo_valor(own + ":ToleranciaDePerdaDeMercadoria", own, n.ToleranciaDePerdaDeMercadoria),
         when(shape.freight_difference,
              group("adic:DiferencaDeFrete",
                    {text("obj:Tipo", d.Tipo), text("obj:Base", d.Base),
                     tipo_valor("obj:Tolerancia", "obj", d.Tolerancia),
                     tipo_valor("obj:MargemGanho", "obj", d.MargemGanho),
                     tipo_valor("obj:MargemPerda", "obj", d.MargemPerda)}))});
}

// Builds one trip with its values and invoices. The shape settles the tag, whether payment type
// and bank data are sent, and how the invoices are wrapped.
element viagem(const eViagem& v, const trip_shape& shape)
{
    const eValores& a = v.Valores;
    return group(shape.trip,
        {text("adic:DocumentoViagem", v.DocumentoViagem),
         number("adic:CodigoMunicipioOrigem", v.CodigoMunicipioOrigem),
         number("adic:CodigoMunicipioDestino", v.CodigoMunicipioDestino),
         group("obj:Valores",
               {amount("obj:TotalOperacao", a.TotalOperacao),
                amount("obj:TotalViagem", a.TotalViagem),
                amount("obj:TotalDeAdiantamento", a.TotalDeAdiantamento),
                amount("obj:TotalDeQuitacao", a.TotalDeQuitacao),
                amount("obj:Combustivel", a.Combustivel),
                amount("obj:Pedagio", a.Pedagio),
                amount("obj:OutrosCreditos", a.OutrosCreditos),
                text("obj:JustificativaOutrosCreditos", a.JustificativaOutrosCreditos),
                amount("obj:Seguro", a.Seguro),
                amount("obj:OutrosDebitos", a.OutrosDebitos),
                text("obj:JustificativaOutrosDebitos", a.JustificativaOutrosDebitos)}),
         when(shape.trip_payment, text("obj:TipoPagamento", v.TipoPagamento)),
         when(shape.trip_payment, informacoes_bancarias(v.InformacoesBancarias)),
         each_in(shape.invoices, v.NotasFiscais,
                 [&](const eNotaFiscal& n) { return nota_fiscal(n, shape); })});
}

// Unlike a trip's, a payment's type and bank data are sent in both messages; the shape changes
// only the tag.
element pagamento(const ePagamento& p, const trip_shape& shape)
{
    return group(shape.payment,
        {text("adic:IdPagamentoCliente", p.IdPagamentoCliente),
         date("adic:DataDeLiberacao", p.DataDeLiberacao),
         amount("adic:Valor", p.Valor),
         text("obj:TipoPagamento", p.TipoPagamento),
         text("obj:Categoria", p.Categoria),
         text("adic:Documento", p.Documento),
         informacoes_bancarias(p.InformacoesBancarias),
         text("adic:InformacaoAdicional", p.InformacaoAdicional)});
}

element viagens(const eViagens& v, const trip_shape& shape)
{
    // The lambda may hold the shape by reference because each_in() calls it before returning and
    // the tree keeps only copies of the values.
    return each_in(shape.trips, v, [&](const eViagem& t) { return viagem(t, shape); });
}

element pagamentos(const ePagamentos& p, const trip_shape& shape)
{
    return each_in(shape.payments, p, [&](const ePagamento& t) { return pagamento(t, shape); });
}

element observacoes(const char* tag, const eObservacoes& o)
{
    // Each note becomes one obj:string; without notes the empty wrapper is still sent.
    return group(tag, {each(o, [](const std::string& t) { return text("obj:string", t); })});
}

}  // namespace

// Returns a reference into the constant table, so it stays valid for the whole run. A new
// operation needs a row there as well as a case in name_of(); without the row, building its
// envelope raises here.
const service_row& service_of(operation op)
{
    for (const auto& s : services)
        if (s.op == op)
            return s;
    throw std::invalid_argument("serviço e-Frete desconhecido");
}

const char* name_of(operation op)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a missing one; a value outside the enumeration falls through to the exception.
    switch (op) {
    case operation::AdicionaOperacao: return "AdicionaOperacao";
    case operation::AdicionaViagem: return "AdicionaViagem";
    case operation::CancelaOperacao: return "CancelaOperacao";
    case operation::EncerraOperacao: return "EncerraOperacao";
    case operation::GravaMotorista: return "GravaMotorista";
    case operation::GravaProprietario: return "GravaProprietario";
    case operation::GravaVeiculo: return "GravaVeiculo";
    case operation::ObtemMotorista: return "ObtemMotorista";
    }
    throw std::invalid_argument("serviço e-Frete desconhecido");
}

std::string root_start(const service_row& s, std::string_view schema_base)
{
    const std::string base(schema_base);
    std::string root = "<soapenv:Envelope xmlns:soapenv=\"" + std::string(soap_envelope_ns) + "\"";
    // Joins base and path as they are, with no separator and no escaping. The base must therefore
    // end without a slash, since the paths begin with one, and must hold nothing that would need
    // escaping in an attribute.
    const auto declare = [&](const std::string& prefix, const std::string& path) {
        root += " xmlns:" + prefix + "=\"" + base + path + "\"";
    };
    // For AdicionaOperacao the paths after the base are /efrete/pef for pef, /efrete/pef/objects
    // for obj, /efrete/objects for obj1 and /efrete/pef/AdicionarOperacaoTransporte for adic. Only
    // obj1 is the same for every service.
    declare(s.prefix, s.ns_path);
    declare("obj", s.ns_path + std::string("/objects"));
    declare("obj1", "/efrete/objects");
    // The extra prefix is bound to the operation's own path.
    if (*s.extra_prefix)
        declare(s.extra_prefix, s.action_path);
    return root + ">";
}

// Every line gets a CRLF, the last one included. It comes after the line ending from the service
// table, so each line of a CancelaOperacao message ends in a space and then CRLF.
std::string text_of(const lines& envelope)
{
    std::string out;
    for (const auto& l : envelope)
        out += l + "\r\n";
    return out;
}

std::string endpoint_of(const service_row& s, std::string_view host)
{
    // "host" or "host:port"; the services' own port unless one is named.
    const auto colon = host.rfind(':');
    // A port counts only when something follows the last colon and all of it is digits:
    // "servidor:8443" is kept as it is, "servidor" becomes "servidor:6061". The npos test has to
    // come first, because npos + 1 wraps to 0 and the later tests would then examine the whole
    // host name as a port.
    const bool has_port = colon != std::string_view::npos && colon + 1 < host.size() &&
                          host.find_first_not_of("0123456789", colon + 1) == std::string_view::npos;
    return "https://" + std::string(host) + (has_port ? "" : ":6061") + s.service_path;
}

// Must be given the same base as root_start(): for the operations with an extra prefix, the action
// is the very text that prefix is bound to.
std::string action_of(const service_row& s, std::string_view schema_base)
{
    return std::string(schema_base) + s.action_path;
}

lines AdicionarOperacaoTransporte(std::string_view schema_base, std::string_view integrador,
                                  const eOperacao& o)
{
    // An exact, case-sensitive comparison. Any other trip type sends neither the cargo's NCM code
    // nor the Destinatario.
    const bool padrao = o.TipoViagem == "Padrao";
    const trip_shape& shape = opening_shape;
    // Optional elements hang on their own data: an empty text, a start date or weight not above 0,
    // or a party without CpfOuCnpj leaves the element out. The driver's Celular is written without
    // the test telefone() makes, so empty parts would go out as empty elements; the caller has to
    // make sure the number is complete.
    return envelope(operation::AdicionaOperacao, schema_base, integrador,
        {text("obj:TipoViagem", o.TipoViagem),
         boolean("obj:EmissaoGratuita", o.EmissaoGratuita),
         boolean("obj:BloquearNaoEquiparado", o.BloquearNaoEquiparado),
         text("obj:MatrizCNPJ", o.MatrizCNPJ),
         when(!o.FilialCNPJ.empty(), text("obj:FilialCNPJ", o.FilialCNPJ)),
         text("obj:IdOperacaoCliente", o.IdOperacaoCliente),
         when(o.DataInicioViagem > 0, date("obj:DataInicioViagem", o.DataInicioViagem)),
         date("obj:DataFimViagem", o.DataFimViagem),
         when(padrao, number("obj:CodigoNCMNaturezaCarga", o.CodigoNCMNaturezaCarga)),
         when(o.PesoCarga > 0, amount("obj:PesoCarga", o.PesoCarga)),
         viagens(o.Viagens, shape),
         impostos(o.Impostos),
         pagamentos(o.Pagamentos, shape),
         group("adic:Contratado", {text("adic:CpfOuCnpj", o.Contratado.CpfOuCnpj),
                                   text("adic:RNTRC", o.Contratado.RNTRC)}),
         group("adic:Motorista",
               {text("adic:CpfOuCnpj", o.Motorista.CpfOuCnpj), text("adic:CNH", o.Motorista.CNH),
                group("obj:Celular", {text("obj1:DDD", o.Motorista.Celular.DDD),
                                      text("obj1:Numero", o.Motorista.Celular.Numero)})}),
         when(padrao, pessoa("obj:Destinatario", o.Destinatario)),
         pessoa("obj:Contratante", o.Contratante, {text("obj:RNTRC", o.Contratante.RNTRC)}),
         when(!o.Subcontratante.CpfOuCnpj.empty(), pessoa("obj:Subcontratante", o.Subcontratante)),
         when(!o.Consignatario.CpfOuCnpj.empty(), pessoa("obj:Consignatario", o.Consignatario)),
         when(!o.TomadorServico.CpfOuCnpj.empty(), pessoa("obj:TomadorServico", o.TomadorServico)),
         group("adic:Veiculos",
               {each(o.Veiculos, [](const eVeiculo& v) { return text("adic:Placa", v.Placa); })}),
         text("obj:CodigoIdentificacaoOperacaoPrincipal", o.CodigoIdentificacaoOperacaoPrincipal),
         observacoes("obj:ObservacoesAoTransportador", o.ObservacoesAoTransportador),
         observacoes("obj:ObservacoesAoCredenciado", o.ObservacoesAoCredenciado),
         when(!o.EntregaDocumentacao.empty(),
              text("obj:EntregaDocumentacao", o.EntregaDocumentacao))});
}

lines AdicionarViagem(std::string_view schema_base, std::string_view integrador,
                      std::string_view ciot, const eOperacao& o)
{
    // Of the operation only trips and payments are read; the CIOT says which existing operation
    // they join. The last field is a fixed "false", written as formatted because a literal needs
    // no escaping.
    return envelope(operation::AdicionaViagem, schema_base, integrador,
                    {text("obj:CodigoIdentificacaoOperacao", std::string(ciot)),
                     viagens(o.Viagens, adding_shape),
                     pagamentos(o.Pagamentos, adding_shape),
                     formatted("obj:NaoAdicionarParcialmente", "false")});
}

lines CancelarOperacaoTransporte(std::string_view schema_base, std::string_view integrador,
                                 std::string_view ciot, std::string_view motivo)
{
    // The views are copied into strings because the elements own their values.
    return envelope(operation::CancelaOperacao, schema_base, integrador,
                    {text("obj:CodigoIdentificacaoOperacao", std::string(ciot)),
                     text("obj:Motivo", std::string(motivo))});
}

lines EncerrarOperacaoTransporte(std::string_view schema_base, std::string_view integrador,
                                 std::string_view ciot, const eEncerramento& e)
{
    // The weight is sent even when it is 0, unlike in AdicionarOperacaoTransporte, where a weight
    // not above 0 is left out.
    return envelope(operation::EncerraOperacao, schema_base, integrador,
                    {text("obj:CodigoIdentificacaoOperacao", std::string(ciot)),
                     amount("obj:PesoCarga", e.PesoCarga), impostos(e.Impostos)});
}

lines GravarMotorista(std::string_view schema_base, std::string_view integrador,
                      const eMotorista2& m)
{
    // The names and the address words go as CDATA, the document numbers as escaped text; both give
    // the same value to an XML reader, so accents and "&" are fine in either.
    return envelope(operation::GravaMotorista, schema_base, integrador,
                    {text("obj:CPF", m.CPF), cdata("obj:Nome", m.Nome), text("obj:CNH", m.CNH),
                     date("obj:DataNascimento", m.DataNascimento),
                     cdata("obj:NomeDeSolteiraDaMae", m.NomeDeSolteiraDaMae),
                     endereco(m.Endereco, true), telefones(m.Telefones)});
}

lines GravarProprietario(std::string_view schema_base, std::string_view integrador,
                         const eProprietario2& p)
{
    // Shares the address and phone blocks with GravarMotorista, so a change to those blocks alters
    // both registrations.
    return envelope(operation::GravaProprietario, schema_base, integrador,
                    {text("obj:CNPJ", p.CNPJ), cdata("obj:RazaoSocial", p.RazaoSocial),
                     text("obj:RNTRC", p.RNTRC), endereco(p.Endereco, true),
                     telefones(p.Telefones)});
}

lines GravarVeiculo(std::string_view schema_base, std::string_view integrador, const eVeiculo2& v)
{
    // The fields sit one level deeper than in the other registrations, inside obj:Veiculo. The
    // numeric ones are always sent, so an unset year or capacity goes out as 0.
    return envelope(operation::GravaVeiculo, schema_base, integrador,
        {group("obj:Veiculo",
               {text("obj:Placa", v.Placa), text("obj:Renavam", v.Renavam),
                text("obj:Chassi", v.Chassi), text("obj:RNTRC", v.RNTRC),
                number("obj:NumeroDeEixos", v.NumeroDeEixos),
                number("obj:CodigoMunicipio", v.CodigoMunicipio), cdata("obj:Marca", v.Marca),
                cdata("obj:Modelo", v.Modelo), number("obj:AnoFabricacao", v.AnoFabricacao),
                number("obj:AnoModelo", v.AnoModelo), text("obj:Cor", v.Cor),
                number("obj:Tara", v.Tara), number("obj:CapacidadeKg", v.CapacidadeKg),
                number("obj:CapacidadeM3", v.CapacidadeM3), text("obj:TipoRodado", v.TipoRodado),
                text("obj:TipoCarroceria", v.TipoCarroceria)})});
}

lines ObterMotorista(std::string_view schema_base, std::string_view integrador,
                     std::string_view cpf, std::string_view cnh)
{
    // Both keys are always sent; one the caller leaves empty goes out as an empty element, not as
    // a missing one.
    return envelope(operation::ObtemMotorista, schema_base, integrador,
                    {text("obj:CPF", std::string(cpf)), text("obj:CNH", std::string(cnh))});
}

}  // namespace efrete
