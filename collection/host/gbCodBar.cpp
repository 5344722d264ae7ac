// The bank slip's bar code: its typed line and the picture of its bars.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "collection/host/gbCobranca.h"
#include "runtime/strutils.h"

namespace {

// Turns the digits in Codigo into the typed line and into a picture. Both are worked out from
// Codigo on each call, with nothing kept in between. For the picture, GerarBarras expands the
// digits into '0' (narrow) and '1' (wide) elements through this table, indexed by digit, and
// GetImagem paints them. A non-digit makes GerarBarras return "Erro", which GetImagem draws as
// text.
const char* const padroes[10] = {"00110", "10001", "01001", "11000", "00101",
                                 "10100", "01100", "00011", "10010", "01010"};

std::string campo_com_dv(const std::string& f)
{
    return f + CalcularModulo10(f);
}

}  // namespace

std::string TgbCobCodBar::GetLinhaDigitavel() const
{
    // Copy counts from 1. Characters 1-4 and 20-24 plus their check digit give ten characters,
    // split 5.5; the next two fields have eleven, split 5.6.
    const std::string f1 = campo_com_dv(Copy(Codigo, 1, 4) + Copy(Codigo, 20, 5));
    const std::string f2 = campo_com_dv(Copy(Codigo, 25, 10));
    const std::string f3 = campo_com_dv(Copy(Codigo, 35, 10));
    return Copy(f1, 1, 5) + "." + Copy(f1, 6, 5) + " " + Copy(f2, 1, 5) + "." + Copy(f2, 6, 6) +
           " " + Copy(f3, 1, 5) + "." + Copy(f3, 6, 6) + " " + Copy(Codigo, 5, 1) + " " +
           Copy(Codigo, 6, 14);
}

std::string TgbCobCodBar::GerarBarras() const
{
    for (char c : Codigo)
        if (c < '0' || c > '9') return "Erro";
    // Digits are encoded in pairs, so an odd count gets a leading zero.
    std::string elementos = Codigo.size() % 2 == 1 ? padroes[0] : "";
    for (char c : Codigo) elementos += padroes[c - '0'];
    std::string barras = "0000";
    for (std::size_t b = 0; b + 10 <= elementos.size(); b += 10)
        for (std::size_t k = 0; k < 5; ++k) {
            // For "01", 00110 and 10001 interleave to 0100101001.
            barras += elementos[b + k];      // a bar of the first digit
            barras += elementos[b + 5 + k];  // the space after it, from the second
        }
    return barras + "100";
}

QImage TgbCobCodBar::Imagem() const
{
    return GetImagem();
}

QImage TgbCobCodBar::GetImagem() const
{
    const std::string barras = GerarBarras();
    if (barras == "Erro") {
        // Wide enough to show the word: a picture of no width would show nothing at all.
        const QFont fonte;
        const int largura = std::max(1, QFontMetrics(fonte).horizontalAdvance("Erro"));
        QImage imagem(largura, 50, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        QPainter p(&imagem);
        p.setFont(fonte);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, largura, 50), Qt::AlignLeft | Qt::AlignTop, "Erro");
        return imagem;
    }
    int largura = 0;
    // Must use the same widths as the painting loop: 44 digits give 4 + 44 * 9 + 5 = 405 pixels.
    for (char e : barras) largura += e == '0' ? 1 : 3;
    QImage imagem(largura, 50, QImage::Format_RGB32);
    int x = 0;
    for (std::size_t i = 0; i < barras.size(); ++i) {
        const QRgb cor = i % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        const int passo = barras[i] == '0' ? 1 : 3;
        for (int k = 0; k < passo; ++k, ++x)
            for (int y = 0; y < 50; ++y) imagem.setPixel(x, y, cor);
    }
    return imagem;
}
