/*
 * Builds what a payment slip of bank 347 needs, namely the check digit, the bar code's free field
 * and the printed texts, and refuses file exchange. The slip functions work only from the title
 * passed in and pad its numbers with zeros on the left to fixed widths. Those widths depend on the
 * use: the title's number takes 6 digits for the check digit, 9 in the bar code and 10 in print.
 */
#include "collection/banks/gbCob347.h"

#include <stdexcept>

#include "runtime/format.h"
#include "runtime/text_format.h"

std::string TgbBanco347::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return CalcularModulo11(PreencherCampo(ATitulo.Carteira, 2, false, '0') +
                                PreencherCampo(ATitulo.NossoNumero, 6, false, '0'),
                            9, false);
}

std::string TgbBanco347::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // Widths 3 + 8 + 9 and the five zeros fill the 25 positions of a free field, so no part can
    // grow unless another shrinks.
    return PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 3, false, '0') +
           PreencherCampo(ATitulo.Cedente.CodigoCedente, 8, false, '0') +
           PreencherCampo(ATitulo.NossoNumero, 9, false, '0') + "00000";
}

void TgbBanco347::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    const auto& c = ATitulo.Cedente;
    // Agency 123, assignor 4567 and digit 8 print as 0123.00000004567.8.
    AAgenciaCodigoCedente = PreencherCampo(c.ContaBancaria.CodigoAgencia, 4, false, '0') + "." +
                            PreencherCampo(c.CodigoCedente, 11, false, '0') + "." + c.DigitoCodigoCedente;
    // The printed number has 10 digits; the check digit covers the wallet and the last 6 only.
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 10, false, '0') + "." + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 2, true, ' ');
    switch (ATitulo.EspecieDocumento) {
    case edDuplicataMercantil: case edDuplicataMercantialIndicacao: AEspecieDocumento = "01"; break;
    case edDuplicataServico: case edDuplicataServicoIndicacao: AEspecieDocumento = "08"; break;
    case edNotaSeguro: AEspecieDocumento = "03"; break;
    case edRecibo: AEspecieDocumento = "05"; break;
    // Clearing keeps a text left by an earlier title out of this slip.
    default: AEspecieDocumento.clear();
    }
}

bool TgbBanco347::GerarRemessa(TgbCobranca&, TStringList&)
{
    // Throws on every call, so the list is never touched and no result reaches the caller.
    throw std::runtime_error(Format("Geração de arquivo remessa não está disponível para o banco %s - %s",
                                    {banco.codigo, banco.nome}));
}

bool TgbBanco347::LerRetorno(TgbCobranca&, const TStringList&)
{
    throw std::runtime_error(Format("Processamento de arquivo retorno não está disponível para o banco %s - %s",
                                    {banco.codigo, banco.nome}));
}

void register_TgbBanco347()
{
    cob7::registrar<TgbBanco347>("TgbBanco347");
}
