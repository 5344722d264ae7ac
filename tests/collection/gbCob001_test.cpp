#include <gtest/gtest.h>

#include "collection/banks/gbCob001.h"

TEST(Bank001, Name) { EXPECT_EQ(TgbBanco001::GetNomeBanco(), "BANCO DO BRASIL"); }
