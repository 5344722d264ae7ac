// Qt as every program of ours sets it up (tests/support/test_main.cpp calls the same start-up as
// the integrator): Brazilian Portuguese texts whatever the machine's locale, the forms' face,
// and hand-placed controls widened to their captions.
#include "runtime/qt_forms.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "tests/support/calendar_texts.h"
#include "tests/support/child_run.h"

namespace {

std::string s(const QString& q) { return q.toStdString(); }

}  // namespace

TEST(QtForms, QtSpeaksBrazilianPortugueseWhateverTheMachinesLocale)
{
    // scripts/test runs the suite under the C locale.
    EXPECT_EQ(s(QLocale().name()), "pt_BR");

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
    EXPECT_EQ(s(buttons.button(QDialogButtonBox::Ok)->text().remove('&')), "OK");
    EXPECT_EQ(s(buttons.button(QDialogButtonBox::Cancel)->text().remove('&')), "Cancelar");
    EXPECT_EQ(s(buttons.button(QDialogButtonBox::Yes)->text().remove('&')), "Sim");
    EXPECT_EQ(s(buttons.button(QDialogButtonBox::No)->text().remove('&')), "Não");

    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2026, 12, 16));
    const test_support::calendar_texts texts = test_support::texts_of(calendar);
    EXPECT_EQ(texts.month, "dezembro");
    // The day names head the grid; the week starts on Sunday in Brazil.
    EXPECT_EQ(texts.days, "dom. seg. ter. qua. qui. sex. sáb.");
    EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Sunday);
}

TEST(QtForms, OurFormatsStayOursUnderQtsPortuguese)
{
    runtime::force_brazilian_formats();
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", EncodeDate(2026, 12, 16)), "16/12/2026");
    // Qt's own conversions keep the C forms the code relies on.
    EXPECT_EQ(s(QString::number(1234.5)), "1234.5");
    EXPECT_DOUBLE_EQ(QString("1234.5").toDouble(), 1234.5);
}

TEST(QtForms, TheFormsFaceStandsInForTahoma)
{
    const QFont app = QApplication::font();
    EXPECT_EQ(s(QFontInfo(app).family()), runtime::form_font_family);
    EXPECT_EQ(app.pixelSize(), runtime::form_font_pixels);
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(11);
    EXPECT_EQ(s(QFontInfo(tahoma).family()), runtime::form_font_family);
    // Once per application: a second call leaves a font set since alone.
    QFont big = app;
    big.setPixelSize(20);
    QApplication::setFont(big);
    runtime::set_up_qt();
    EXPECT_EQ(QApplication::font().pixelSize(), 20);
    QApplication::setFont(app);
}

TEST(QtForms, HandPlacedControlsGrowToTheirCaptions)
{
    QWidget form;
    form.resize(400, 200);
    auto* button = new QPushButton("Verificar CNPJ", &form);
    button->setGeometry(10, 10, 30, 25);
    auto* wide = new QPushButton("OK", &form);
    wide->setGeometry(10, 40, 120, 25);
    auto* right = new QLabel("Tempo de Validação", &form);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->setGeometry(100, 70, 20, 16);
    auto* check = new QCheckBox("Transferência de Almoxarifado", &form);
    check->setGeometry(10, 90, 40, 17);
    auto* hidden = new QPushButton("Um texto comprido", &form);
    hidden->setGeometry(10, 110, 20, 25);
    hidden->hide();
    auto* row = new QWidget(&form);
    row->setGeometry(10, 140, 60, 30);
    auto* in_layout = new QPushButton("Dia da Semana", row);
    (new QHBoxLayout(row))->addWidget(in_layout);

    form.show();
    QCoreApplication::processEvents();
    const int laid_out = in_layout->width();
    runtime::grow_to_captions(form);

    EXPECT_EQ(button->geometry(), QRect(10, 10, runtime::caption_width(*button), 25));
    EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance("Verificar CNPJ"));
    EXPECT_EQ(wide->geometry(), QRect(10, 40, 120, 25));
    // A right-aligned label keeps its right edge.
    EXPECT_EQ(right->geometry().right(), 119);
    EXPECT_EQ(right->width(), right->sizeHint().width());
    EXPECT_EQ(check->width(), check->sizeHint().width());
    EXPECT_EQ(hidden->width(), 20);
    EXPECT_EQ(in_layout->width(), laid_out);
}

TEST(QtForms, AGrowingControlStaysInItsWindowAndOffItsNeighbours)
{
    QWidget form;
    form.setFixedSize(200, 140);
    form.move(300, 200);
    // Near the window's right edge: the window grows with it and keeps its margin and centre.
    auto* message = new QLabel("CT-e de Seq. 2147483647 vinculado ao MDF-e", &form);
    message->setGeometry(8, 5, 186, 16);
    // Its caption would run over the button beside it: it stays as it is.
    auto* narrow = new QPushButton("Verificar CNPJ", &form);
    narrow->setGeometry(8, 30, 30, 25);
    auto* beside = new QPushButton("OK", &form);
    beside->setGeometry(40, 30, 40, 25);
    // A label with a neighbour on its right and room below wraps its text.
    auto* wraps = new QLabel("Tempo de Validação", &form);
    wraps->setGeometry(8, 60, 60, 14);
    auto* right_of_wraps = new QLabel("x", &form);
    right_of_wraps->setGeometry(70, 60, 20, 14);
    // ...and with one below as well it is left alone.
    auto* boxed = new QLabel("Intervalo de impressão", &form);
    boxed->setGeometry(100, 60, 30, 14);
    auto* right_of_boxed = new QLabel("y", &form);
    right_of_boxed->setGeometry(132, 60, 20, 14);
    auto* below_boxed = new QLabel("z", &form);
    below_boxed->setGeometry(100, 76, 20, 14);

    form.show();
    QCoreApplication::processEvents();
    const int centre = form.geometry().center().x();
    runtime::grow_to_captions(form);

    EXPECT_EQ(message->geometry(), QRect(8, 5, message->sizeHint().width(), 16));
    EXPECT_GT(message->width(), 186);
    EXPECT_EQ(form.width(), message->geometry().right() + 1 + 6);
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_NEAR(form.geometry().center().x(), centre, 1);
    EXPECT_EQ(narrow->geometry(), QRect(8, 30, 30, 25));
    EXPECT_TRUE(wraps->wordWrap());
    EXPECT_EQ(wraps->width(), 60);
    EXPECT_EQ(wraps->height(), wraps->heightForWidth(60));
    EXPECT_GT(wraps->height(), 14);
    EXPECT_FALSE(boxed->wordWrap());
    EXPECT_EQ(boxed->geometry(), QRect(100, 60, 30, 14));
}

// A long message on a small screen: the window grows no wider than the screen's available area,
// and the message wraps there, what lay below it moving down.
TEST(QtForms, AWindowGrowsNoWiderThanItsScreenAndItsMessageWraps)
{
    test_support::on_a_screen(800, 600, [] {
        QWidget form;
        form.setFixedSize(314, 68);
        auto* message = new QLabel(QString("CT-e de Seq. 2147483647 vinculado ao MDF-e de Seq. 2147483647, ")
                                       .repeated(3), &form);
        message->setGeometry(8, 5, 299, 16);
        auto* bevel = new QFrame(&form);
        bevel->setFrameShape(QFrame::HLine);
        bevel->setGeometry(8, 24, 299, 2);
        auto* button = new QPushButton("Cancelar", &form);
        button->setGeometry(232, 35, 75, 25);
        form.move(243, 266);
        form.show();
        QCoreApplication::processEvents();
        ASSERT_GT(message->sizeHint().width(), 800);
        runtime::grow_to_captions(form);
        QCoreApplication::processEvents();

        const QRect area = form.screen()->availableGeometry();
        EXPECT_EQ(area, QRect(0, 0, 800, 600));
        EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().x() << " "
                                                         << form.frameGeometry().width();
        EXPECT_GT(form.width(), 314);
        EXPECT_TRUE(message->wordWrap());
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        EXPECT_GT(message->height(), 16);
        EXPECT_EQ(message->geometry().right() + 1 + 7, form.width());
        // What lay below moved down as much as the message grew, and the window with them.
        const int more = message->height() - 16;
        EXPECT_EQ(bevel->y(), 24 + more);
        EXPECT_EQ(button->y(), 35 + more);
        EXPECT_EQ(form.height(), 68 + more);
        EXPECT_GT(bevel->y(), message->geometry().bottom());
    });
}
