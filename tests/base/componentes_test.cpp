// The compartment panel, the script-callback dispatcher and the window-hook manager.
#include <vector>

#include <QLabel>
#include <gtest/gtest.h>

#include "base/Gauges.h"
#include "base/uCallBackJS.h"
#include "base/uCompartimento.h"
#include "base/uWindowHooks.h"
#include "runtime/base64.h"
#include "runtime/format.h"

TEST(Compartimento, TopLineShowsVolumeOverTheMaximumItHadThen)
{
    TCompartimento c;
    c.SetVolumeMaximo(100);
    c.SetVolume(40);
    EXPECT_EQ(c.CaptionTop(), "40/100");
    EXPECT_EQ(c.Volume(), 40);
    // Raising the maximum does not rebuild the caption. The new value appears only when
    // SetCaptionTop writes the line again, which gives Tanque/200.
    c.SetVolumeMaximo(200);
    EXPECT_EQ(c.CaptionTop(), "40/100");
    c.SetCaptionTop("Tanque");
    EXPECT_EQ(c.CaptionTop(), "Tanque/200");
    c.SetCaptionBottom("Diesel");
    EXPECT_EQ(c.CaptionBottom(), "Diesel");
    EXPECT_EQ(c.Gauge()->Kind(), gkVerticalBar);
    EXPECT_EQ(c.PanelTop()->height(), 18);
}

TEST(Compartimento, IdleTurnsTheBarGreenAndBackToBlue)
{
    TCompartimento c;
    EXPECT_EQ(c.Cor(), QColor(0, 0, 255));
    c.SetOcioso(true);
    EXPECT_EQ(c.Cor(), QColor(0, 128, 0));
    // Leaving the idle state sets blue outright; a colour chosen in between is not restored.
    c.SetCor(Qt::yellow);
    c.SetOcioso(false);
    EXPECT_EQ(c.Cor(), QColor(0, 0, 255));
    EXPECT_FALSE(c.Ocioso());
}

namespace {

// Host object with two published methods, one that records its arguments and one that throws. The
// first captures this, so the object must stay in place while its methods can be called.
struct Anfitriao {
    TMetodosPublicados metodos;
    std::vector<std::string> chamadas;
    Anfitriao()
    {
        // The signature decides how each decoded text is converted: to int, to double, or left as
        // text.
        metodos.Publica("Registra", std::function<void(int, double, std::string)>(
                                        [this](int n, double v, std::string t) {
                                            chamadas.push_back(std::to_string(n) + "|" +
                                                               FormatFloat("0.00", v) + "|" + t);
                                        }));
        metodos.Publica("Falha", std::function<void()>([] { throw std::runtime_error("falhou"); }));
    }
};

std::string b64(const std::string& s) { return runtime::base64_encode(s); }

}  // namespace

TEST(CallBackJS, CallsAPublishedMethodWithDecodedArguments)
{
    // Needed for the decimal comma, both to read 3,5 and to write 3,50.
    runtime::force_brazilian_formats();
    Anfitriao host;
    TCallBackJS cb;
    // The name matches without regard to case. Each argument is decoded from base64 and then from
    // percent escapes, so %20 ends up as a blank.
    EXPECT_TRUE(cb.ClassProvider(&host.metodos).TryGetValue("registra", {b64("42"), b64("3,5"), b64("dois%20itens")}));
    ASSERT_EQ(host.chamadas.size(), 1u);
    EXPECT_EQ(host.chamadas[0], "42|3,50|dois itens");
}

TEST(CallBackJS, RefusesWithoutCallingWhenSomethingIsWrong)
{
    Anfitriao host;
    TCallBackJS sem_host;
    EXPECT_FALSE(sem_host.TryGetValue("Registra", {b64("1"), b64("1"), b64("a")}));
    TCallBackJS cb;
    cb.ClassProvider(&host.metodos);
    const std::vector<std::vector<std::string>> ruins = {
        {b64("x"), b64("1"), b64("a")},   // not an integer
        {b64("1"), b64("1.5.3"), b64("a")},  // not a number
        {b64("1"), b64("1")},             // an argument short
    };
    for (const auto& p : ruins)
        EXPECT_FALSE(cb.TryGetValue("Registra", p));
    EXPECT_FALSE(cb.TryGetValue("Inexistente", {}));
    // Arguments are converted and counted before the call, so a bad one leaves no trace in the
    // host.
    EXPECT_TRUE(host.chamadas.empty());
    // An exception inside the published method is turned into false and does not reach the caller.
    EXPECT_FALSE(cb.TryGetValue("Falha", {}));
}

TEST(GanchosJanela, RoutinesDoNothing)
{
    using namespace window_hooks;
    EXPECT_EQ(call_window_procedure_hook(0, 0, {7, 0x0006, 1, 2}), 0);
    EXPECT_EQ(computer_based_training_hook(4, 9, 0), 0);
    EXPECT_EQ(third_hook(0, 5, 6), 0);
    // The hook kinds are bit flags, so one call can name several. Removing hooks that this test
    // never installed must be harmless.
    remove(call_window_procedure | computer_based_training | third, true);
    remove(call_window_procedure, false);
}
