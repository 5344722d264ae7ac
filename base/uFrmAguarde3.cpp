/*
 * Shows, resizes and closes a small wait window while the caller keeps the main thread busy.
 * ShowMsg builds it, sets the text, picks the icon and shows it; later calls change the text or
 * the bar and then pump the event queue so that the change is painted. A text change, the bar
 * appearing, showing the window and a new frame all go through AjustaAMensagem, which measures the
 * message with the label's own layout code. The label uses that same code to paint, so measured
 * and drawn lines agree. Closing is refused until PodeFechar is true, and an accepted close frees
 * the window.
 */
#include "base/uFrmAguarde3.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>
#include <QVBoxLayout>

#include "base/Gauges.h"
#include "runtime/qt_forms.h"
#include "runtime/resources.h"

#include <algorithm>
#include <cmath>

namespace {

// The window and its message box as drawn, without the bar.
constexpr int janela_largura = 288;
// The height without the bar, then the height with it; AjustaAMensagem picks one by whether the
// bar is hidden and adds the message's excess to it.
constexpr int janela_altura = 81;
constexpr int janela_altura_barra = 150;
constexpr int caixa_largura = 236;
constexpr int caixa_altura = 67;

// The label belongs to its parent and starts hidden, so no icon shows until ShowMsg chooses one by
// its kind.
QLabel* icone(QWidget* pai, const char* nome, const char* recurso, int esquerda)
{
    auto* ico = new QLabel(pai);
    ico->setObjectName(nome);
    ico->setGeometry(esquerda, 23, 32, 32);
    ico->setAttribute(Qt::WA_TranslucentBackground);
    QPixmap figura;
    const auto bytes = runtime::find_resource(recurso, "BITMAP");
    figura.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    ico->setPixmap(figura);
    ico->hide();
    return ico;
}

// Pending handlers run inside this call, close and key handlers included, so a Ctrl+F8 waiting in
// the queue closes the window before the caller's next statement.
void bombeia_mensagens()
{
    QCoreApplication::processEvents();
}

// The message's label: lines break between words as a label's do, and a word wider than the
// line (a run of digits, a path) breaks where the line ends, so that no letter is cut off.
class rotulo_mensagem : public QLabel {
public:
    using QLabel::QLabel;

    // The group box's layout asks this for the height at a trial width. The label's margins come
    // off the width before the text is laid out and go back onto the height, and a fractional
    // height rounds up so that the last line is not counted as cut.
    int heightForWidth(int largura) const override
    {
        if (largura < 0)
            return QLabel::heightForWidth(largura);
        const QMargins m = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
        QTextLayout disposto(texto(), font());
        return static_cast<int>(std::ceil(dispoe(disposto, largura - m.left() - m.right()))) +
               m.top() + m.bottom();
    }

    // The lines as drawn at the label's present size.
    QStringList linhas() const
    {
        // Takes the same steps as paintEvent (area, layout, line count, cut), so a change to one
        // must be made in the other for the reported lines to match the drawn ones.
        const QRect r = area();
        QTextLayout disposto(texto(), font());
        dispoe(disposto, r.width());
        const int n = mostradas(disposto, r.height());
        QStringList vistas;
        for (int i = 0; i < n; ++i) {
            const QTextLine l = disposto.lineAt(i);
            vistas << disposto.text().mid(l.textStart(), l.textLength());
        }
        // Safe to take the last entry: when lines are left out, mostradas has still kept at least
        // one.
        if (n < disposto.lineCount())
            vistas.back() = cortada(disposto, n - 1, r.width());
        return vistas;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRect r = area();
        QTextLayout disposto(texto(), font());
        qreal altura = dispoe(disposto, r.width());
        const int n = mostradas(disposto, r.height());
        const bool corta = n < disposto.lineCount();
        // With lines left out, the block to align ends at the last visible line, not at the end of
        // the whole text.
        if (corta)
            altura = disposto.lineAt(n - 1).rect().bottom();
        qreal y = r.top();
        if (alignment() & Qt::AlignVCenter)
            y += (r.height() - altura) / 2;
        else if (alignment() & Qt::AlignBottom)
            y += r.height() - altura;
        QPainter pintor(this);
        pintor.setPen(palette().color(foregroundRole()));
        if (!corta) {
            disposto.draw(&pintor, QPointF(r.left(), y));
            return;
        }
        for (int i = 0; i + 1 < n; ++i)
            disposto.lineAt(i).draw(&pintor, QPointF(r.left(), y));
        const QTextLine ultima = disposto.lineAt(n - 1);
        // The shortened text is not in the layout, so it is drawn by itself in the line's place
        // and needs the horizontal alignment given again.
        pintor.drawText(QRectF(r.left(), y + ultima.y(), r.width(), ultima.height()),
                        (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop,
                        cortada(disposto, n - 1, r.width()));
    }

private:
    QRect area() const { return contentsRect().adjusted(margin(), margin(), -margin(), -margin()); }

    // A line break starts a line; tabs and carriage returns show as blanks, as a label's do.
    QString texto() const
    {
        // Each character is replaced by exactly one other, so lengths stay the same. QTextLayout
        // breaks at a line separator but not at a plain newline; a CR LF pair becomes a blank and
        // a break.
        QString t = text();
        for (QChar& c : t) {
            if (c == u'\n')
                c = QChar::LineSeparator;
            else if (c == u'\r' || c == u'\t')
                c = u' ';
        }
        return t;
    }

    // How many lines show in Height: all where they fit; otherwise those from the top that fit
    // whole, so that what shows reads from the message's start.
    static int mostradas(const QTextLayout& disposto, int altura)
    {
        // Drops lines from the end until the last one kept fits. With line bottoms at 14, 28 and
        // 42 and a height of 30, two remain. The first line stays even when it is too tall, so
        // callers can use line n - 1.
        int n = disposto.lineCount();
        while (n > 1 && disposto.lineAt(n - 1).rect().bottom() > altura)
            --n;
        return n;
    }

    // Line I of the layout as the last one shown, where more follow: cut short with an ellipsis.
    QString cortada(const QTextLayout& disposto, int i, int largura) const
    {
        const QString reticencias(QChar(0x2026));
        const QTextLine l = disposto.lineAt(i);
        // Trimming also removes the separator that ended the line. Characters then go one at a
        // time until text and ellipsis fit together; where nothing fits, the ellipsis alone is
        // returned.
        QString t = disposto.text().mid(l.textStart(), l.textLength()).trimmed();
        while (!t.isEmpty() && fontMetrics().horizontalAdvance(t + reticencias) > largura)
            t.chop(1);
        return t + reticencias;
    }

    // Lays the text out in lines of Width, each placed on a whole pixel; the height they take.
    qreal dispoe(QTextLayout& disposto, int largura) const
    {
        QTextOption opcao(alignment() & Qt::AlignHorizontal_Mask);
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        disposto.setTextOption(opcao);
        const qreal entrelinha = QFontMetricsF(font()).leading();
        qreal altura = -entrelinha;
        disposto.beginLayout();
        for (QTextLine l = disposto.createLine(); l.isValid(); l = disposto.createLine()) {
            l.setLineWidth(std::max(0, largura));
            altura = std::ceil(altura + entrelinha);
            l.setPosition(QPointF(0, altura));
            altura += l.height();
        }
        disposto.endLayout();
        return std::max<qreal>(altura, 0);
    }
};

}  // namespace

TFrmAguarde::TFrmAguarde(QWidget* parent) : TFrmPadrao3(parent)
{
    setObjectName("FrmAguarde");
    setWindowTitle("Aguarde...");
    resize(janela_largura, janela_altura);

    pnPrincipal = new QFrame(this);
    pnPrincipal->setObjectName("pnPrincipal");
    pnPrincipal->setGeometry(0, 3, 288, 77);
    pnPrincipal->setFrameShape(QFrame::NoFrame);

    IcoConexao = icone(pnPrincipal, "IcoConexao", "IMG_AGUARDE_CONEXAO", 8);
    IcoProcesso = icone(pnPrincipal, "IcoProcesso", "IMG_AGUARDE_PROCESSO", 8);
    IcoBusca = icone(pnPrincipal, "IcoBusca", "IMG_AGUARDE_BUSCA", 8);
    IcoSalvar = icone(pnPrincipal, "IcoSalvar", "IMG_AGUARDE_SALVAR", 7);

    GroupBox1 = new QGroupBox(pnPrincipal);
    GroupBox1->setObjectName("GroupBox1");
    // Left edge at 288 - 5 - 236 = 47, clear of the icons, which end at 40; the box widens to the
    // right from there.
    GroupBox1->setGeometry(janela_largura - 5 - caixa_largura, 5, caixa_largura, caixa_altura);
    lbMensagem = new rotulo_mensagem("(MENSAGEM)", GroupBox1);
    lbMensagem->setObjectName("lbMensagem");
    lbMensagem->setAlignment(Qt::AlignCenter);
    lbMensagem->setTextFormat(Qt::PlainText);  // as it draws it
    // Word wrap also makes QLabel report that its height depends on its width, which the layout
    // needs before it asks heightForWidth.
    lbMensagem->setWordWrap(true);
    QFont negrito("Tahoma");
    negrito.setPixelSize(11);
    negrito.setBold(true);
    lbMensagem->setFont(negrito);
    QPalette preto = lbMensagem->palette();
    preto.setColor(QPalette::WindowText, Qt::black);
    lbMensagem->setPalette(preto);
    auto* caixa = new QVBoxLayout(GroupBox1);
    caixa->setContentsMargins(2, 2, 2, 2);
    caixa->addWidget(lbMensagem);

    pnProgress = new QFrame(this);
    pnProgress->setObjectName("pnProgress");
    pnProgress->setGeometry(0, 82, 288, 30);
    pnProgress->setFrameShape(QFrame::NoFrame);
    BarraProgresso = new TGauge(pnProgress);
    BarraProgresso->setObjectName("BarraProgresso");
    BarraProgresso->setGeometry(8, 0, 288 - 8 - 5, 30 - 5);
    BarraProgresso->SetForeColor(QColor(0, 0, 128));
    BarraProgresso->SetProgress(0);
    BarraProgresso->hide();
    // Registered last because the callback touches every panel created above.
    runtime::on_frame_change(*this, [this] { AjustaAMensagem(); });
}

QPointer<TFrmAguarde> TFrmAguarde::ShowMsg(const std::string& Mensagem, int Tipo, int MaxValue)
{
    // The text is set and fitted before show, so the window first appears at its final size. A
    // kind outside 0 to 3, other than 999, shows no icon, and a MaxValue of zero or less leaves
    // the bar hidden.
    QPointer<TFrmAguarde> form = Create<TFrmAguarde>();
    if (Tipo == 999) {
        // The program's own icon in the process position.
        form->IcoProcesso->clear();
        form->IcoProcesso->setPixmap(QApplication::windowIcon().pixmap(32, 32));
        Tipo = 2;
    }
    form->lbMensagem->setText(QString::fromStdString(Mensagem));
    form->AjustaAMensagem();
    form->IcoConexao->setVisible(Tipo == 0);
    form->IcoBusca->setVisible(Tipo == 1);
    form->IcoProcesso->setVisible(Tipo == 2);
    form->IcoSalvar->setVisible(Tipo == 3);
    if (MaxValue > 0)
        form->InicializaBarraProgresso(MaxValue);
    form->show();
    bombeia_mensagens();
    return form;
}

void TFrmAguarde::SetMsg(const std::string& Mensagem)
{
    lbMensagem->setText(QString::fromStdString(Mensagem));
    AjustaAMensagem();
    bombeia_mensagens();
}

void TFrmAguarde::AjustaAMensagem()
{
    // Applies the pending style and font first; otherwise the measurements below could be taken
    // with another font.
    ensurePolished();
    const auto altura = [this](int largura) { return GroupBox1->heightForWidth(largura); };
    // isVisibleTo tells whether the bar itself was hidden, even while the window is not yet on
    // screen; isVisible would be false until then.
    const int base = BarraProgresso->isVisibleTo(this) ? janela_altura_barra : janela_altura;
    int largura = caixa_largura;
    int alta = caixa_altura;
    if (altura(largura) > caixa_altura || GroupBox1->minimumSizeHint().width() > caixa_largura) {
        // The most the box may take: the screen's area less the frame and the rest of the window.
        const QRect area = runtime::available_area(*this);
        const QMargins moldura = runtime::frame_margins(*this);
        int maior_largura = QWIDGETSIZE_MAX;
        int maior_altura = QWIDGETSIZE_MAX;
        if (!area.isEmpty()) {
            // What surrounds the box is taken off the screen's area: 1024 wide with 8 of frame on
            // each side leaves 1024 - 16 - 52 = 956. The drawn size is the floor, so the clamps
            // below never get an upper bound under their lower one.
            maior_largura = std::max(caixa_largura, area.width() - moldura.left() - moldura.right() -
                                                        (janela_largura - caixa_largura));
            maior_altura = std::max(caixa_altura, area.height() - moldura.top() - moldura.bottom() -
                                                      (base - caixa_altura));
        }
        largura = std::clamp(GroupBox1->minimumSizeHint().width(), caixa_largura, maior_largura);
        // Widens in steps of 16 only while the text is too tall for the screen, for example 236,
        // 252, 268, stopping at the widest allowed.
        while (largura < maior_largura && altura(largura) > maior_altura)
            largura = std::min(maior_largura, largura + 16);
        alta = std::clamp(altura(largura), caixa_altura, maior_altura);
    }
    const QSize excesso(largura - caixa_largura, alta - caixa_altura);
    // The change since the last fit, not the whole excess, moves the window. Growing from 0 to 33
    // extra pixels in height shifts it up 16; fitting the same message again shifts it by nothing.
    const QSize mudou = excesso - m_excesso;
    m_excesso = excesso;
    pnPrincipal->resize(janela_largura + excesso.width(), 77 + excesso.height());
    GroupBox1->resize(largura, alta);
    pnProgress->setGeometry(0, 82 + excesso.height(), janela_largura + excesso.width(), 30);
    BarraProgresso->resize(janela_largura - 8 - 5 + excesso.width(), BarraProgresso->height());
    resize(janela_largura + excesso.width(), base + excesso.height());
    // Shown, it grows about its centre; before, it is centred as it shows.
    if (isVisible()) {
        move(x() - mudou.width() / 2, y() - mudou.height() / 2);
        runtime::keep_on_screen(*this);
    }
}

QStringList TFrmAguarde::LinhasDaMensagem() const
{
    // The cast holds because the constructor always creates lbMensagem as a rotulo_mensagem.
    return static_cast<const rotulo_mensagem*>(lbMensagem)->linhas();
}

void TFrmAguarde::CloseMsg()
{
    // Must be set before close(), or FormCloseQuery refuses it. The guarded pointer then tells
    // whether the window outlived the pumping.
    PodeFechar = true;
    QPointer<TFrmAguarde> self(this);
    close();
    bombeia_mensagens();
    // Freed here, so that the caller's guarded pointer is null when this returns.
    if (self)
        QCoreApplication::sendPostedEvents(self, QEvent::DeferredDelete);
}

void TFrmAguarde::Init(const std::string& Mensagem, int ValorMaximo)
{
    SetMsg(Mensagem);
    InicializaBarraProgresso(ValorMaximo);
}

void TFrmAguarde::InicializaBarraProgresso(int ValorMaximo)
{
    BarraProgresso->SetForeColor(QColor(65, 30, 90));
    BarraProgresso->SetProgress(0);
    // A maximum of 0 becomes 1 so that the bar's range is not empty.
    BarraProgresso->SetMaxValue(ValorMaximo == 0 ? 1 : ValorMaximo);
    // Shown before the fit, which reads the bar's visibility to choose a base height of 150
    // instead of 81.
    BarraProgresso->show();
    AjustaAMensagem();
    bombeia_mensagens();
}

void TFrmAguarde::IncrementaBarraProgresso(int Valor)
{
    BarraProgresso->SetProgress(Valor);
    bombeia_mensagens();
}

void TFrmAguarde::AtualizaProgresso()
{
    // Moves one step on from the present position, whereas IncrementaBarraProgresso sets the
    // position itself.
    BarraProgresso->SetProgress(BarraProgresso->Progress() + 1);
    bombeia_mensagens();
}

void TFrmAguarde::FormCreate()
{
    PodeFechar = false;
}

void TFrmAguarde::FormShow()
{
    // Again with the frame it has as it shows; a window manager's, added later, refits it too.
    AjustaAMensagem();
    bombeia_mensagens();
}

void TFrmAguarde::FormCloseQuery(bool& CanClose)
{
    CanClose = PodeFechar;
}

void TFrmAguarde::FormClose(TCloseAction& Action)
{
    // CloseMsg relies on this: the accepted close schedules the deletion that it then carries out
    // at once.
    Action = caFree;
}

void TFrmAguarde::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    // Ctrl must be the only modifier. PodeFechar is set first so that the close passes
    // FormCloseQuery.
    if (Key == VK_F8 && Shift == Qt::ControlModifier) {
        PodeFechar = true;
        Key = 0;
        close();
    }
}
