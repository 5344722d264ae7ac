#pragma once
// The maximum length of an edit limits what the user types or pastes, never what the program
// sets: a stored value longer than the edit's limit must come back unchanged.
class QLineEdit;

namespace controls {

// length 0: no limit.
void limit_typed_length(QLineEdit& edit, int length);

}  // namespace controls
