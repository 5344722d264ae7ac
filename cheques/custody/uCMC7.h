#pragma once
// The CMC7 band of a cheque cut into its parts: bank, agency, clearing house, cheque number,
// kind, account and the three check digits, as they stand in the band (none is checked).
#include <string>
#include <string_view>

class TCMC7 {
public:
    // The band as assigned, reduced to its digits.
    const std::string& BandaMagnetica() const { return m_bandaMagnetica; }
    // Keeps the line's digits and cuts the parts from them; fewer than 30 digits raise
    // "Erro na leitura." and leave the parts as they were.
    void SetBandaMagnetica(std::string_view Value);

    const std::string& Compe() const { return m_compe; }
    const std::string& Banco() const { return m_banco; }
    const std::string& Agencia() const { return m_agencia; }
    const std::string& Conta() const { return m_conta; }  // 7 digits, never the 10 of the band
    const std::string& Numero() const { return m_numero; }
    // Character code 0 until a band is cut.
    char Dv1() const { return m_dv1; }
    char Dv2() const { return m_dv2; }
    char Dv3() const { return m_dv3; }
    char Tipo() const { return m_tipo; }

private:
    static std::string FiltrarDigitos(std::string_view Texto);

    std::string m_bandaMagnetica;
    std::string m_compe;
    std::string m_banco;
    std::string m_agencia;
    std::string m_conta;
    std::string m_numero;
    char m_dv1 = 0;
    char m_dv2 = 0;
    char m_dv3 = 0;
    char m_tipo = 0;
};
