// The custody frame: its members and the layouts each takes, the registration list, the counts
// of the records, every custody table, and the readers on damaged files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbLayout.h"
#include "runtime/strutils.h"
#include "tests/cheques/custody_test.h"
#include "tests/support/source_path.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

const runtime::registered_class* classe(const custodia::membro& m)
{
    return runtime::FindClass(std::string("TgbConvCheque") + m.banco);
}

}  // namespace

TEST(CustodyMembers, EachRegisteredMemberRefusesTheLayoutsItLacks)
{
    register_custody_plugins();
    int registrados = 0;
    for (const auto& m : custodia::membros()) {
        SCOPED_TRACE(m.banco);
        const std::string numero = SuprimirZerosEsquerda(m.banco);
        for (int l = laCNAB250; l <= laART391; ++l) {
            TgbCobranca run;
            run.LayoutArquivo = static_cast<TLayoutArquivo>(l);
            const bool aceita = m.layouts.empty() || std::count(m.layouts.begin(), m.layouts.end(), l);
            if (aceita)
                EXPECT_NO_THROW(custodia::exigir_layout(run, m.banco));
            else
                EXPECT_THAT([&] { custodia::exigir_layout(run, m.banco); },
                            ThrowsMessage<std::runtime_error>(
                                StrEq("Layout indisponivel para o banco " + numero)));

            const auto* c = classe(m);
            if (!c || aceita) continue;
            // Through the member itself, with a cheque of its own bank.
            TgbCheque cheque;
            cheque.Cedente.ContaBancaria.Banco.SetCodigo(m.banco);
            run.Cheques.Add(cheque);
            TStringList remessa;
            EXPECT_THAT([&] { c->method<gb_op_gerar>("GerarDeposito")(run, remessa); },
                        ThrowsMessage<std::runtime_error>(
                            StrEq("Layout indisponivel para o banco " + numero)));
        }
        if (const auto* c = classe(m)) {
            ++registrados;
            EXPECT_TRUE(c->publishes<gb_op_gerar>("GerarDeposito"));
            EXPECT_EQ(c->publishes<gb_op_ler>("LerRetDeposito"), m.publica_retorno);
        }
    }
    EXPECT_GE(registrados, 1);

    // The registered members come in the members' order, and none is missing from the list.
    std::vector<std::string> ordem;
    for (const auto* c : runtime::class_registry::instance().classes())
        if (c->name().rfind("TgbConvCheque", 0) == 0) ordem.push_back(c->name());
    std::vector<std::string> esperada;
    for (const auto& m : custodia::membros())
        if (classe(m)) esperada.push_back(std::string("TgbConvCheque") + m.banco);
    EXPECT_EQ(ordem, esperada);
    EXPECT_EQ(custodia::membros().size(), 11u);
}

TEST(CustodyMembers, CountsAreRefusedWhenTheyOutgrowTheirField)
{
    EXPECT_EQ(custodia::contador(0, 4), "0000");
    EXPECT_EQ(custodia::contador(99999, 5), "99999");
    EXPECT_THAT([] { custodia::contador(100000, 5); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("O número 100000 não cabe no campo de 5 posições do arquivo (limite 99999)")));
    EXPECT_THAT([] { custodia::contador(-1, 6); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("O número -1 não cabe no campo de 6 posições do arquivo (limite 999999)")));
}

TEST(CustodyLayouts, EveryTableCoversItsRecord)
{
    register_custody_plugins();
    int custodia = 0;
    for (const cnab::layout_view* l : cnab::layouts()) {
        for (const auto& falta : cnab::check_layout(*l)) ADD_FAILURE() << falta;
        if (l->name.find("custódia") != std::string::npos) ++custodia;
    }
    EXPECT_GE(custodia, 7);
}

// Every registered custody reader gets damaged returns and must give a result or a clear error.
TEST(CustodyReaders, DamagedFilesGiveAResultOrAClearError)
{
    register_custody_plugins();
    // Each reader's own return where there is one, bank 341's otherwise (its fields that are no
    // numbers mended, so that the damage reaches past them).
    const auto modelo_de = [](const std::string& banco) {
        TStringList modelo;
        const std::string proprio = std::string(TEST_DATA_DIR) + "/cust" + banco + ".ret";
        if (banco == "341" || !std::filesystem::exists(proprio)) return custody_test::retorno_341();
        modelo.LoadFromFile(proprio);
        return modelo;
    };
    std::mt19937 aleatorio(20260316);
    const std::string alfabeto = "0123456789 DTXZ-/";
    int leitores = 0;
    for (const auto& m : custodia::membros()) {
        const auto* c = classe(m);
        if (!c || !c->publishes<gb_op_ler>("LerRetDeposito")) continue;
        ++leitores;
        auto* ler = c->method<gb_op_ler>("LerRetDeposito");
        const TStringList modelo = modelo_de(m.banco);
        for (int n = 0; n < 3000; ++n) {
            // The model in the member's own bank, so that the reader gets past its bank test.
            std::vector<std::string> l(modelo.begin(), modelo.end());
            for (auto& linha : l) linha.replace(0, 3, m.banco);
            for (int k = 1 + static_cast<int>(aleatorio() % 5); k > 0 && !l.empty(); --k) {
                std::string& alvo = l[aleatorio() % l.size()];
                switch (aleatorio() % 4) {
                case 0:
                    for (int j = 0; j < 3 && !alvo.empty(); ++j)
                        alvo[aleatorio() % alvo.size()] = alfabeto[aleatorio() % alfabeto.size()];
                    break;
                case 1: alvo.resize(aleatorio() % (alvo.size() + 1)); break;
                case 2: l.erase(l.begin() + static_cast<long>(aleatorio() % l.size())); break;
                default: l.insert(l.begin() + static_cast<long>(aleatorio() % l.size()), alvo);
                }
            }
            TStringList r;
            for (const auto& linha : l) r.Add(linha);
            TgbCobranca run;
            try {
                ler(run, r);
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()), "") << m.banco;
            }
        }
    }
    EXPECT_GE(leitores, 1);
}

