// The two audit-log documents through their bindings, on the XML DOM they sit on.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "controls/uXMLChanges.h"
#include "controls/uXMLValues.h"
#include "runtime/xml.h"
#include "tests/support/http_server.h"

namespace {

namespace V = uXMLValues;
namespace C = uXMLChanges;

// Parses or builds audit-log documents as XML text, wraps the root in a binding through GetModulo,
// and reads fields, clients and rows as lists of typed nodes. Two fixed texts feed the reading
// tests; the others write their own text or build a document from an empty root. The bindings work
// on the nodes of the document, so each test keeps that document alive while a list or node is in
// use. The last group goes to the parser itself: encoding, error messages, external references,
// declared entities, size and the time to walk a long list.
const char* const kValores =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Modulo><Name>frmCliente</Name>"
    "<Field><FieldName>Nome</FieldName><Value>Ana Luíza</Value><ValueCode>12</ValueCode>"
    "<Value>segundo</Value></Field>"
    "<Outro>ignorado</Outro>"
    "<Field><Value>sem nome</Value><FieldName>Cidade</FieldName></Field>"
    "<Field><Name>so Name</Name></Field>"
    "<Client><Name>tab_endereco</Name>"
    "<Row><Field><Name>rua</Name><Value>A</Value></Field><Nota/>"
    "<Field><Name>numero</Name><Value>10</Value></Field></Row>"
    "<Row/>"
    "<Row><Field><Name>rua</Name></Field></Row>"
    "</Client>"
    "<Client><Name>tab_fone</Name></Client>"
    "</Modulo>";

// New stands before Old, and there is one New row against two Old rows, so a list that mixed the
// two tags or relied on their position would give other counts. The second field has no OldValue,
// which lets a missing text child be told apart from a filled one.
const char* const kAlteracoes =
    "<Modulo><Field><FieldName>Nome</FieldName><OldValue>Ana</OldValue>"
    "<NewValue>Ana Luíza</NewValue><OldValueCode>-3</OldValueCode></Field>"
    "<Field><FieldName>Fone</FieldName><NewValue>555</NewValue></Field>"
    "<Client><Name>tab_endereco</Name>"
    "<New><Field><Name>rua</Name><Value>B</Value></Field></New>"
    "<Old><Field><Name>rua</Name><Value>A</Value></Field></Old>"
    "<Old/>"
    "</Client></Modulo>";

TEST(XMLValues, ReadsEveryLevelOfTheDocument)
{
    const auto doc = runtime::xml::document::parse(kValores);
    auto modulo = V::GetModulo(doc);
    EXPECT_EQ(modulo->Name(), "frmCliente");

    // Only Field children count; the first Value wins; missing children read empty.
    auto& campos = modulo->Field();
    // Three, because Outro is another tag and the fields inside the Client rows are not direct
    // children of Modulo.
    ASSERT_EQ(campos.Count(), 3);
    EXPECT_EQ(campos[0].FieldName(), "Nome");
    EXPECT_EQ(campos[0].Value(), "Ana Luíza");
    // The text "12" is converted on reading. This works because the child is present and numeric.
    EXPECT_EQ(campos[0].ValueCode(), 12);
    EXPECT_EQ(campos[0].ValueDescription(), "");
    // This field has its Value before its FieldName, so children have to be found by tag and not
    // by position.
    EXPECT_EQ(campos[1].FieldName(), "Cidade");
    EXPECT_EQ(campos[1].Value(), "sem nome");
    // FieldName and Name are separate children: this field has only Name, and that must not stand
    // in for FieldName.
    EXPECT_EQ(campos[2].FieldName(), "");
    EXPECT_EQ(campos[2].Name(), "so Name");
    EXPECT_EQ(campos[2].Value(), "");

    auto& clientes = modulo->Client();
    ASSERT_EQ(clientes.Count(), 2);
    EXPECT_EQ(clientes[0].Name(), "tab_endereco");
    auto& linhas = clientes[0].Row();
    // The empty Row in the middle counts as a row, so the third one keeps index 2.
    ASSERT_EQ(linhas.Count(), 3);
    ASSERT_EQ(linhas[0].Count(), 2);
    // A Nota element sits between the two fields of this row. It takes no index, so "numero" is at
    // 1 and not at 2.
    EXPECT_EQ(linhas[0][1].Name(), "numero");
    EXPECT_EQ(linhas[0].Field(1).Value(), "10");
    EXPECT_EQ(linhas[1].Count(), 0);
    EXPECT_EQ(linhas[2][0].Value(), "");
    // A client without any Row gives an empty list, not an error.
    EXPECT_EQ(clientes[1].Row().Count(), 0);

    // One node object per element, whichever way it is reached.
    EXPECT_EQ(&campos[1], &modulo->Field().Items(1));
    // Valid positions are 0 to 2 here. The first one past the end throws instead of giving an
    // empty node.
    EXPECT_THROW(campos[3], std::out_of_range);
    EXPECT_THROW(linhas[1].Field(0), std::out_of_range);
}

TEST(XMLValues, EmptyModuloGivesEmptyLists)
{
    // XML allows blanks before the root only when no declaration follows them, and this text has
    // none.
    const auto doc = runtime::xml::document::parse("  <Modulo/>  ");
    auto modulo = V::GetModulo(doc);
    EXPECT_EQ(modulo->Name(), "");
    EXPECT_EQ(modulo->Field().Count(), 0);
    EXPECT_EQ(modulo->Client().Count(), 0);
}

// Old and New rows are read from the same client through two lists, each numbered from 0 on its
// own.
TEST(XMLChanges, ReadsOldAndNewRowsInTheirOwnLists)
{
    const auto doc = runtime::xml::document::parse(kAlteracoes);
    auto modulo = C::GetModulo(doc);
    auto& campos = modulo->Field();
    ASSERT_EQ(campos.Count(), 2);
    EXPECT_EQ(campos[0].OldValue(), "Ana");
    EXPECT_EQ(campos[0].NewValue(), "Ana Luíza");
    // The sign is part of the number, so negative codes come through.
    EXPECT_EQ(campos[0].OldValueCode(), -3);
    EXPECT_EQ(campos[1].OldValue(), "");
    EXPECT_EQ(campos[1].NewValue(), "555");

    auto& cliente = modulo->Client()[0];
    ASSERT_EQ(cliente.Old().Count(), 2);
    ASSERT_EQ(cliente.New().Count(), 1);
    EXPECT_EQ(cliente.Old()[0][0].Value(), "A");
    // The second Old is an empty element: still a row, with no fields.
    EXPECT_EQ(cliente.Old()[1].Count(), 0);
    EXPECT_EQ(cliente.New()[0].Field(0).Name(), "rua");
    EXPECT_EQ(cliente.New()[0].Field(0).Value(), "B");
}

// Text getters read a missing child as empty, but integer getters throw. OldValueCode is absent
// here and NewValueCode holds the word "doze"; neither may turn quietly into 0.
TEST(XMLChanges, IntegerOfAMissingOrNonNumericChildIsAConversionError)
{
    const auto doc = runtime::xml::document::parse(
        "<Modulo><Field><NewValueCode>doze</NewValueCode></Field></Modulo>");
    auto modulo = C::GetModulo(doc);
    EXPECT_THROW(modulo->Field()[0].OldValueCode(), std::exception);
    EXPECT_THROW(modulo->Field()[0].NewValueCode(), std::exception);
}

TEST(XMLChanges, WrittenDocumentReadsBackTheSame)
{
    runtime::xml::document doc("Modulo");
    {
        // The writing binding ends with this block, before the document is turned into text, so
        // what is read back comes from the document alone.
        auto modulo = C::GetModulo(doc);
        modulo->SetName("frmProduto");
        auto& f = modulo->Field().Add();
        f.SetFieldName("Preço");
        // The < and & have to be escaped on writing and restored on reading, or the text would not
        // parse back to the same value.
        f.SetOldValue("1 < 2 & 3");
        f.SetNewValue("");
        f.SetNewValueCode(42);
        auto& cliente = modulo->Client().Add();
        cliente.SetName("tab_item");
        cliente.Old().Add();  // a row without fields stays an item
        auto& novo = cliente.New().Add();
        // Appended first, then pushed to index 1 by the insert at 0, so creation order and
        // document order differ on purpose.
        novo.Add().SetName("segundo");
        novo.Insert(0).SetName("primeiro");
        novo.Field(0).SetValue("x");
        novo.Field(0).SetValue("y");  // rewrites, no second Value
    }
    const auto lido = runtime::xml::document::parse(doc.to_string());
    auto modulo = C::GetModulo(lido);
    EXPECT_EQ(modulo->Name(), "frmProduto");
    ASSERT_EQ(modulo->Field().Count(), 1);
    EXPECT_EQ(modulo->Field()[0].FieldName(), "Preço");
    EXPECT_EQ(modulo->Field()[0].OldValue(), "1 < 2 & 3");
    EXPECT_EQ(modulo->Field()[0].NewValue(), "");
    EXPECT_EQ(modulo->Field()[0].NewValueCode(), 42);
    auto& cliente = modulo->Client()[0];
    EXPECT_EQ(cliente.Name(), "tab_item");
    ASSERT_EQ(cliente.Old().Count(), 1);
    EXPECT_EQ(cliente.Old()[0].Count(), 0);
    auto& novo = cliente.New()[0];
    ASSERT_EQ(novo.Count(), 2);
    EXPECT_EQ(novo[0].Name(), "primeiro");
    EXPECT_EQ(novo[0].Value(), "y");
    EXPECT_EQ(novo[1].Name(), "segundo");
    // The count goes by the exact tag: OldValue and NewValue are there, but neither counts as a
    // Value.
    EXPECT_EQ(lido.root().child("Field").count("Value"), 0);
    // The first New field is "primeiro", whose value was set twice. One element shows that the
    // second call replaced the text.
    EXPECT_EQ(lido.root().child("Client").child("New").child("Field").count("Value"), 1);
}

TEST(XMLValues, ListOperationsTouchOnlyTheirOwnTag)
{
    auto doc = runtime::xml::document::parse(
        "<Modulo><Client><Row><Field><Name>a</Name></Field><Nota>n</Nota>"
        "<Field><Name>b</Name></Field><Field><Name>c</Name></Field></Row></Client></Modulo>");
    auto modulo = V::GetModulo(doc);
    auto& linha = modulo->Client()[0].Row()[0];
    auto& b = linha[1];
    // Remove returns the index the item had. The row held a, b, c, so b gives 1 and c moves down
    // from 2 to 1.
    EXPECT_EQ(linha.Remove(b), 1);
    EXPECT_EQ(linha.Count(), 2);
    EXPECT_EQ(linha[1].Name(), "c");
    linha.Delete(0);
    EXPECT_EQ(linha[0].Name(), "c");
    // Only c is left after the two removals, so index 1 is already past the end.
    EXPECT_THROW(linha.Delete(1), std::out_of_range);
    linha.Insert(5).SetName("fim");  // past the end: appended
    EXPECT_EQ(linha[1].Name(), "fim");
    linha.Clear();
    EXPECT_EQ(linha.Count(), 0);
    EXPECT_EQ(doc.root().child("Client").child("Row").child("Nota").text(), "n");

    // An item of another list is not in this one.
    auto& outra = modulo->Client()[0].Row().Add();
    auto& alheio = outra.Add();
    // -1 means not found, and the other row keeps its item. The reference to the first row is used
    // after a row was added beside it, so growing the row list must not invalidate it.
    EXPECT_EQ(linha.Remove(alheio), -1);
    EXPECT_EQ(outra.Count(), 1);
}

// The bytes are UTF-8 in all three cases. A parser that obeyed the declared ISO-8859-1 would read
// the two bytes of "ç" as two characters.
TEST(XMLDocument, TextIsReadAsUtf8WhateverTheDeclarationSays)
{
    for (const char* declaracao : {"<?xml version='1.0' encoding='ISO-8859-1'?>",
                                   "<?xml version='1.0' encoding='windows-1252'?>", ""}) {
        SCOPED_TRACE(declaracao);
        const auto doc = runtime::xml::document::parse(std::string(declaracao) +
                                                       "<Modulo><Name>Ação €</Name></Modulo>");
        EXPECT_EQ(V::GetModulo(doc)->Name(), "Ação €");
    }
}

TEST(XMLDocument, ParseErrorsCarryTheParsersMessage)
{
    for (const char* texto : {"", "   ", "<Modulo>", "<Modulo><Field></Modulo>", "texto"}) {
        SCOPED_TRACE(texto);
        EXPECT_THROW(runtime::xml::document::parse(texto), runtime::xml::parse_error);
    }
    try {
        // The line break puts the mismatched end tag on the second line, so the message has to
        // carry a real position.
        runtime::xml::document::parse("<Modulo>\n<Field></Modulo>");
        FAIL();
    } catch (const runtime::xml::parse_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

TEST(XMLDocument, ExternalDtdIsNeverFetched)
{
    // This local server answers with a usable DTD and records what was asked for, so a single
    // fetch would show in its list of targets.
    test_support::http_server servidor;
    servidor.reply(200, "<!ATTLIST Modulo lido CDATA 'sim'><!ENTITY x 'boom'>",
                   "application/xml-dtd");
    const std::filesystem::path dtd =
        std::filesystem::temp_directory_path() / "varnel_h30_externo.dtd";
    { std::ofstream(dtd) << "<!ELEMENT isto nao e uma DTD"; }

    for (const std::string& origem :
         {servidor.base_url() + "modulo.dtd", "file://" + dtd.string()}) {
        SCOPED_TRACE(origem);
        const auto doc = runtime::xml::document::parse(
            "<!DOCTYPE Modulo SYSTEM '" + origem + "'><Modulo><Name>n</Name></Modulo>");
        EXPECT_EQ(V::GetModulo(doc)->Name(), "n");
    }
    // A document naming an external entity is refused, and the entity is not read either.
    const std::filesystem::path texto =
        std::filesystem::temp_directory_path() / "varnel_h30_entidade.txt";
    { std::ofstream(texto) << "boom"; }
    for (const std::string& origem : {servidor.base_url() + "ext", "file://" + texto.string()}) {
        SCOPED_TRACE(origem);
        EXPECT_THROW(runtime::xml::document::parse("<!DOCTYPE Modulo [<!ENTITY ext SYSTEM '" + origem +
                                                   "'>]><Modulo><Name>[&ext;]</Name></Modulo>"),
                     runtime::xml::parse_error);
    }
    // One check covers both loops: no request may have arrived for the DTD or for the entity.
    EXPECT_TRUE(servidor.targets().empty());
    // The names in the temporary directory are fixed. The checks above are non-fatal, so a
    // mismatch still reaches this removal.
    std::filesystem::remove(texto);
    std::filesystem::remove(dtd);
}

TEST(XMLDocument, RefusesDeclaredEntitiesAndOversizedInput)
{
    // Ten levels of ten references each would make a short text into gigabytes.
    std::string bomba = "<!DOCTYPE Modulo [<!ENTITY e0 'xxxxxxxxxx'>";
    // e0 has 10 characters and each level repeats the one before ten times: e1 stands for 100, e2
    // for 1,000 and e9 for 10,000,000,000.
    for (int i = 1; i < 10; ++i) {
        bomba += "<!ENTITY e" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j) bomba += "&e" + std::to_string(i - 1) + ";";
        bomba += "'>";
    }
    bomba += "]><Modulo><Name>&e9;</Name></Modulo>";
    // The last two texts declare an entity without using it, so the declaration alone must be
    // enough for the refusal.
    for (const std::string& texto :
         {bomba, std::string("<!DOCTYPE Modulo [<!ENTITY a 'b'>]><Modulo><Name>&a;</Name></Modulo>"),
          std::string("<!DOCTYPE Modulo [<!ENTITY % p 'b'>]><Modulo/>"),
          std::string("<!DOCTYPE Modulo [<!NOTATION n SYSTEM 'x'><!ENTITY u SYSTEM 'y' NDATA n>]><Modulo/>")}) {
        SCOPED_TRACE(texto);
        try {
            runtime::xml::document::parse(texto);
            ADD_FAILURE() << "no exception";
        } catch (const runtime::xml::parse_error& e) {
            // The message must mention entities, otherwise some other parse error could pass for
            // this refusal.
            EXPECT_NE(std::string(e.what()).find("entities"), std::string::npos) << e.what();
        }
    }
    // The predefined ones and character references are no declarations.
    EXPECT_EQ(V::GetModulo(runtime::xml::document::parse("<Modulo><Name>&lt;a&amp;b&#233;</Name></Modulo>"))->Name(),
              "<a&bé");

    std::string grande = "<Modulo><Name>";
    // The filler alone reaches the limit and the tags add 30 characters. The text is well formed,
    // so only its size can cause the error.
    grande.append(runtime::xml::max_document_size, 'x');
    grande += "</Name></Modulo>";
    EXPECT_THROW(runtime::xml::document::parse(grande), runtime::xml::parse_error);
}

TEST(XMLValues, WalkingALongListIsLinear)
{
    constexpr int n = 30000;
    std::string texto = "<Modulo>";
    for (int i = 0; i < n; ++i)
        texto += "<Field><FieldName>c" + std::to_string(i) + "</FieldName><Value>v</Value></Field><Outro/>";
    texto += "</Modulo>";
    const auto doc = runtime::xml::document::parse(texto);
    auto modulo = V::GetModulo(doc);
    // The clock starts after parsing but before the list is first asked for, so building the list
    // is part of the measured time.
    const auto inicio = std::chrono::steady_clock::now();
    auto& campos = modulo->Field();
    int lidos = 0;
    // Count and the index operator are both called on every pass, so each has to be cheap for the
    // whole walk to stay linear.
    for (int i = 0; i < campos.Count(); ++i)
        if (campos[i].FieldName() == "c" + std::to_string(i)) ++lidos;
    EXPECT_EQ(lidos, n);
    const auto passado = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
    // About 0.1 s here, and the walk that rebuilt the list each time took 16 s: the bound leaves
    // room for a loaded machine.
    EXPECT_LT(passado.count(), 1000) << "ms";

    // A change through the list is seen at once by the positions after it.
    campos.Delete(0);
    // Deleting the first item moves every later one down by one, so c1 is now at 0 and any
    // positions kept by the list must follow.
    EXPECT_EQ(campos.Count(), n - 1);
    EXPECT_EQ(campos[0].FieldName(), "c1");
    campos.Insert(0).SetFieldName("novo");
    EXPECT_EQ(campos[0].FieldName(), "novo");
    EXPECT_EQ(campos[1].FieldName(), "c1");
    EXPECT_EQ(campos.Count(), n);
}

}  // namespace
