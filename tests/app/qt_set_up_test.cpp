// A host program that never set Qt up itself: the library's forms set it up before they are
// built, what the set-up misses goes to the program's log once, and a call from a worker thread
// leaves the work to the GUI thread. This executable has its own main() without the set-up that
// every other test executable runs, and each case runs in a child process of its own, so each
// starts from a program that has not set Qt up yet.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QPushButton>
#include <QGroupBox>
#include <QLocale>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "base/logger.h"
#include "base/uInicializacao.h"
#include "controls/uFrmCalend.h"
#include "runtime/datetime.h"
#include "runtime/dialogs.h"
#include "runtime/program.h"
#include "runtime/qt_forms.h"
#include "runtime/text.h"
#include "templates/renderer.h"
#include "templates/renderer_qt.h"
#include "tests/support/calendar_texts.h"
#include "tests/support/child_run.h"
#include "tests/support/test_run.h"
#include "transport/forms/uRelatorioTemplate.h"

namespace {

namespace fs = std::filesystem;

std::string s(const QString& q) { return q.toStdString(); }

bool set_up_already() { return QLocale().name() == "pt_BR"; }

QString cancel_text()
{
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text().remove('&');
}

class WithoutTheSetUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QLocale::system().name() == "pt_BR")
            GTEST_SKIP() << "the machine speaks Brazilian Portuguese itself";
        ASSERT_FALSE(set_up_already());
    }
};

// How many lines of the text name what.
int lines_naming(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST_F(WithoutTheSetUp, TheCalendarADateEditOpensSpeaksPortuguese)
{
    test_support::in_a_child([] {
        runtime::set_clock([] { return EncodeDate(2026, 12, 16); });
        runtime::scripted_dialogs dialogs;
        test_support::calendar_texts texts;
        dialogs.push_form([&](QDialog& form) {
            texts = test_support::texts_of(*form.findChild<QCalendarWidget*>("Calendario"));
        }, runtime::dialog_result::cancel);
        TDateTime date = 0;
        EXPECT_FALSE(TFrmCalend::Execute(date));
        EXPECT_EQ(texts.month, "dezembro");
        EXPECT_EQ(texts.days, "dom. seg. ter. qua. qui. sex. sáb.");
    });
}

// A worker that asks for a date gets the calendar built, shown and read on the GUI thread: in
// Portuguese, in the forms' face, with its key filter working.
TEST_F(WithoutTheSetUp, TheCalendarAWorkerAsksForIsBuiltOnTheGuiThread)
{
    test_support::in_a_child([] {
        runtime::set_clock([] { return EncodeDate(2026, 12, 16); });
        runtime::scripted_dialogs dialogs;
        test_support::calendar_texts texts;
        bool on_the_gui_thread = false;
        std::string face;
        dialogs.push_form([&](QDialog& form) {
            on_the_gui_thread = form.thread() == QCoreApplication::instance()->thread() &&
                                QThread::currentThread() == form.thread();
            auto* calendar = form.findChild<QCalendarWidget*>("Calendario");
            texts = test_support::texts_of(*calendar);
            face = s(QFontInfo(calendar->font()).family());
            // The day after, chosen with the keyboard, and Enter closes it with OK.
            form.show();
            QCoreApplication::processEvents();
            auto* days = calendar->findChild<QAbstractItemView*>();
            QTest::keyClick(days, Qt::Key_Right);
            QTest::keyClick(days, Qt::Key_Return);
        });
        TDateTime date = 0;
        bool ok = false;
        test_support::on_a_worker([&] { ok = TFrmCalend::Execute(date); });
        EXPECT_TRUE(on_the_gui_thread);
        EXPECT_EQ(texts.month, "dezembro");
        EXPECT_EQ(texts.days, "dom. seg. ter. qua. qui. sex. sáb.");
        EXPECT_EQ(face, runtime::form_font_family);
        EXPECT_TRUE(ok);
        EXPECT_EQ(date, EncodeDate(2026, 12, 17));
    });
}

// The DACTE and DAMDFE print their "Tahoma" items in the face that stands in for it, also in a
// host that never set Qt up.
TEST_F(WithoutTheSetUp, TheTemplatesPrintTahomaInTheFormsFace)
{
    test_support::in_a_child([] {
        const fs::path pdf = fs::temp_directory_path() / "tahoma_sem_preparo.pdf";
        templates::page_list pages;
        templates::page_item item;
        item.text = "DAMDFE - Documento Auxiliar";
        item.font.face = "Tahoma";
        item.font.size = 8;
        item.left = 10;
        item.top = 10;
        item.width = 100;
        item.height = 10;
        pages.pages.push_back({{item}});
        templates::write_pdf(pages, QString::fromStdString(pdf.string()));
        const std::string bytes = runtime::read_file_bytes(pdf);
        fs::remove(pdf);
        EXPECT_NE(bytes.find("LiberationSans"), std::string::npos);
        EXPECT_EQ(bytes.find("DejaVu"), std::string::npos);
        EXPECT_EQ(s(QFontInfo(templates::qt_font(item.font)).family()), runtime::form_font_family);
        // Nothing else of Qt's set-up was done for it.
        EXPECT_FALSE(set_up_already());
    });
}

TEST_F(WithoutTheSetUp, TheTemplatesPrintDialogSpeaksPortuguese)
{
    test_support::in_a_child([] {
        runtime::scripted_dialogs dialogs;
        std::string title;
        QStringList texts;
        dialogs.push_form([&](QDialog& form) {
            title = s(form.windowTitle());
            for (const QAbstractButton* b : form.findChildren<QAbstractButton*>())
                texts << QString(b->text()).remove('&');
            for (const QGroupBox* g : form.findChildren<QGroupBox*>())
                texts << g->title();
        }, runtime::dialog_result::cancel);
        TRelatorioTemplate report;
        report.Definicao = "object Report: TppReport\r\nend\r\n";
        report.DeviceType = "Printer";
        report.ShowPrintDialog = true;
        EXPECT_FALSE(report.Print({}));
        EXPECT_EQ(title, "Imprimir");
        EXPECT_TRUE(texts.contains("Impressora")) << s(texts.join(" | "));
        EXPECT_TRUE(texts.contains("Opções >>")) << s(texts.join(" | "));
        for (const char* english : {"Print", "Printer", "Options >>", "Cancel"})
            EXPECT_FALSE(texts.contains(english)) << english;
    });
}

TEST_F(WithoutTheSetUp, ASetUpAskedFromAWorkerIsDoneOnTheGuiThread)
{
    test_support::in_a_child([] {
        std::thread worker([] { runtime::set_up_qt(); });
        worker.join();
        // Nothing was touched from the worker...
        EXPECT_FALSE(set_up_already());
        EXPECT_EQ(s(cancel_text()), "Cancel");
        EXPECT_NE(QApplication::font().pixelSize(), runtime::form_font_pixels);
        // ...and the GUI thread does it at its next turn.
        QCoreApplication::processEvents();
        EXPECT_TRUE(set_up_already());
        EXPECT_EQ(s(cancel_text()), "Cancelar");
        EXPECT_EQ(QApplication::font().pixelSize(), runtime::form_font_pixels);
    });
}

// Without Qt's translation nor the forms' face: both are said once in the program's log, also
// when the set-up ran before the log was there (the integrator sets Qt up first).
TEST_F(WithoutTheSetUp, WhatTheSetUpMissesIsSaidOnceInTheProgramsLog)
{
    const fs::path folder = fs::temp_directory_path() / "qt_set_up_without_fonts";
    fs::remove_all(folder);
    fs::create_directories(folder / "translations");
    fs::create_directories(folder / "program");
    // Fonts are looked up when the application starts: the child is a new run of this program
    // under a font configuration that knows DejaVu alone.
    runtime::write_file_bytes(folder / "fonts.conf",
                              "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                              "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                              "  <cachedir>" + (folder / "cache").string() + "</cachedir>\n"
                              "</fontconfig>\n");
    const char* before = std::getenv("FONTCONFIG_FILE");
    const std::string kept = before ? before : "";
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::in_a_child([&] {
        runtime::set_program_folder(folder / "program");
        runtime::set_qt_translations_folder(folder / "translations");
        runtime::set_up_qt();
        base::run_start_up();
        runtime::set_up_qt();
        std::thread([] { runtime::set_up_qt(); }).join();
        QCoreApplication::processEvents();
        const std::string log = runtime::read_file_bytes(TLog::Instance().FileName(Now()));
        EXPECT_EQ(lines_naming(log, "qtbase_pt_BR.qm"), 1) << log;
        EXPECT_EQ(lines_naming(log, runtime::form_font_family), 1) << log;
        EXPECT_EQ(lines_naming(log, "(!)"), 2) << log;
        base::run_shut_down();
    });
    GTEST_FLAG_SET(death_test_style, "fast");
    if (before)
        setenv("FONTCONFIG_FILE", kept.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
    fs::remove_all(folder);
}

int main(int argc, char** argv) { return test_support::run_all_tests(argc, argv, false); }
