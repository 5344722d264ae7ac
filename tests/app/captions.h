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

// One line per shown control with a caption that reaches past the edge of its parent (the form
// included) or, placed by hand, overlaps a hand-placed neighbour:
// "lblMsg \"...\": 8,5 400 x 16 px leaves FrmExclusaoMDFe's 314 x 68 px" or
// "btnA \"A\": 8,35 110 x 25 px overlaps btnB at 100,35 110 x 25 px". A control lying wholly
// outside its parent (the calculator's folded groups) is put away, not astray.
std::vector<std::string> misplaced_controls(const QWidget& form);

}  // namespace test_support
