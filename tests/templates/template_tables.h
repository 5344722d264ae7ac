#pragma once
// Checks built components against the component tables of the printouts, kept here as they
// read: name, kind, what it shows, geometry, font, alignment and the Other column.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "templates/report_text.h"

namespace tabela {

struct linha {
    const char* nome;
    const char* tipo;   // Label, DBText, Shape, ...
    const char* mostra; // "caption", `field` / `pipeline`, box, line (left), ...
    std::int64_t left, top, width, height;
    const char* fonte;  // 7 bold Tahoma
    const char* align;  // C, R or empty
    const char* outro;  // format "..."; fixed size; ...
};

struct contexto {
    bool danfe = false;
    std::string layer_object;  // ppDesignLayer2
    std::string layer_name;    // Foreground1
    std::string pipeline;      // of the report holding the band
    int band_type = 0;
    int group_no = -1;
    // Text components whose font colour is clWindowText although the table gives none.
    std::set<std::string> window_text;
    // Text components whose charset is ANSI_CHARSET.
    std::set<std::string> ansi;
};

struct pipeline_fields {
    std::string pipeline;
    std::vector<std::string> in_order;  // bound first in this order
    std::vector<std::string> numbered;  // numbered slots, bound in any order
};

templates::value get(const templates::component& c, const std::string& name);
templates::value id(const char* s);
templates::value str(const std::string& s);
templates::value num(std::int64_t n);

// The component's children against the table, one row each, in order.
void confere(const templates::component& owner, const std::vector<linha>& linhas,
             const contexto& ctx);

// Every component in text order, depth first.
std::vector<const templates::component*> todos(const templates::component& root);

// Every data component names a listed pipeline and one of its fields, and the fields are first
// bound in the listed order.
void confere_pipelines(const templates::component& report,
                       const std::vector<pipeline_fields>& esperados);

// Object names are unique and the printable components' follow their kind.
void confere_nomes(const templates::component& report);

// The component with that user name anywhere in the tree; fails the test when missing.
const templates::component& por_nome(const templates::component& root, const std::string& nome);

}  // namespace tabela
