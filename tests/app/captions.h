#pragma once
// What a form shows cut: every shown button, label, check box, radio button and group-box
// title whose text needs more room than its control has, with the fonts of this machine.
#include <string>
#include <vector>

class QWidget;

namespace test_support {

// One line per cut caption: "btnCPF \"Verificar CPF\": 69 x 21 px needed, 46 x 21 px shown".
// Controls hidden on the form are skipped; those lying below its client area (the calculator's
// folded groups) are measured all the same.
std::vector<std::string> cut_captions(const QWidget& form);

}  // namespace test_support
