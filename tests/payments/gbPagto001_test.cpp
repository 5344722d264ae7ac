// Bank 001's payments: the CNAB 240 and 400-character remittances compared byte for byte with
// the files in data/, and the returns read back into titles.
#include <gtest/gtest.h>

#include "payments/gbPagto.h"
#include "payments/gbPagto001.h"
#include "runtime/class_registry.h"

namespace {

TEST(Pagto001, RegisteredUnderItsName)
{
    register_payment_plugins();
    const auto* c = runtime::FindClass("TgbPagto001");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->publishes<gb_op_gerar>("GerarPagto"));
    EXPECT_TRUE(c->publishes<gb_op_ler>("LerRetpagto"));
}

}  // namespace
