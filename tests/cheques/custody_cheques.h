#pragma once
// The cedente and the first cheque the custody tests and the bank-file benchmark are built from
// (no test framework here: the benchmark includes it too).
#include <cstdint>
#include <string>

#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"

namespace custody_test {

inline Currency centavos(std::int64_t c)
{
    return Currency::from_cents(c);
}

inline void cedente(TgbCheque& c)
{
    auto& e = c.Cedente;
    e.TipoInscricao = tiPessoaJuridica;
    e.NumeroCPFCGC = "12345678000195";
    e.CodigoCedente = "CUST01";
    e.Nome = "Comércio Ação Ltda";
    e.ContaBancaria.Banco.SetCodigo("341");
    e.ContaBancaria.CodigoAgencia = "1234";
    e.ContaBancaria.NumeroConta = "56789";
    e.ContaBancaria.DigitoConta = "0";
    e.ContaBancaria.DigitoAgencia = "5";
    e.ContaBancaria.CodigoAgenciaReceptora = "4321";
    e.ContaBancaria.DigitoAgenciaReceptora = "7";
    e.Endereco.Rua = "Rua das Flores";
    e.Endereco.Numero = "12";
    e.Endereco.Complemento = "Sala 3";
    e.Endereco.Cidade = "São Paulo";
    e.Endereco.SetCEP("01310100");
    e.Endereco.SetEstado("SP");
}

inline void emitente(TgbCheque& c, TTipoInscricao tipo, const std::string& nome, const std::string& doc)
{
    c.Emitente.TipoInscricao = tipo;
    c.Emitente.Nome = nome;
    c.Emitente.NumeroCPFCGC = doc;
}

// Custody, typed CMC7 band with its separators.
inline void cheque_um(TgbCheque& c)
{
    cedente(c);
    emitente(c, tiPessoaFisica, "José da Silva", "12345678909");
    c.FormaLancamento = flCustodiaSimples;
    c.UsarCMC7Digitado = true;
    c.SetCMC7Cheque("<23798765<0010004561>712345678903:");
    c.DtaCapturaCheque = EncodeDate(2026, 3, 9);
    c.DtaDepositoCheque = EncodeDate(2026, 4, 10);
    c.ValorCheque = centavos(123450);
    c.SeuNumero = "CH 0001";
}

}  // namespace custody_test
