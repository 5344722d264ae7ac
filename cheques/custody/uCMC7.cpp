#include "cheques/custody/uCMC7.h"

#include <stdexcept>

std::string TCMC7::FiltrarDigitos(std::string_view Texto)
{
    // Byte by byte: no byte of a multi-byte UTF-8 character is an ASCII digit.
    std::string digitos;
    for (const char c : Texto)
        if (c >= '0' && c <= '9') digitos += c;
    return digitos;
}

void TCMC7::SetBandaMagnetica(std::string_view Value)
{
    const std::string digitos = FiltrarDigitos(Value);
    if (digitos != m_bandaMagnetica) m_bandaMagnetica = digitos;
    const std::string& b = m_bandaMagnetica;
    if (b.size() < 30) throw std::runtime_error("Erro na leitura.");

    auto trecho = [&b](std::size_t de, std::size_t ate) { return b.substr(de - 1, ate - de + 1); };
    m_dv3 = b[30 - 1];
    m_dv1 = b[19 - 1];
    m_tipo = b[18 - 1];
    m_numero = trecho(12, 17);
    m_dv2 = b[8 - 1];
    m_compe = trecho(9, 11);
    m_agencia = trecho(4, 7);
    m_banco = trecho(1, 3);
    // Digits 21-22 of the account group belong to no part the custody readers use.
    m_conta = trecho(23, 29);
}
