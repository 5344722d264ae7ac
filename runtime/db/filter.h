#pragma once
// Filter expressions over the loaded rows of a data set (inside the db layer).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/db/dataset.h"

namespace runtime::db {

// Orders two values: numbers as numbers, dates as dates, texts byte by byte; null first.
// Throws error when the two cannot be compared (a text that is no number against a number).
int compare_values(const value& a, const value& b, bool case_insensitive);

class filter_expression {
public:
    // Field names are resolved now: an unknown name or a syntax error throws error.
    filter_expression(const std::string& text, dataset& ds);
    ~filter_expression();
    bool matches(const std::vector<std::optional<std::string>>& row) const;

    struct node;

private:
    std::unique_ptr<node> m_root;
};

}  // namespace runtime::db
