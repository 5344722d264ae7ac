#include "tests/templates/template_tables.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <map>
#include <sstream>

using namespace templates;

namespace tabela {

value get(const component& c, const std::string& name)
{
    const value* v = c.find(name);
    if (!v)
        throw std::runtime_error(c.name + " has no " + name);
    return *v;
}

value id(const char* s) { return identifier{s}; }
value str(const std::string& s) { return s; }
value num(std::int64_t n) { return n; }

namespace {

std::vector<std::string> split(const std::string& s, const std::string& sep)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const auto at = s.find(sep, from);
        out.push_back(s.substr(from, at - from));
        if (at == std::string::npos)
            return out;
        from = at + sep.size();
    }
}

// The quoted pieces of a Shows cell.
std::vector<std::string> citacoes(const std::string& s)
{
    std::vector<std::string> out;
    for (std::size_t at = s.find('"'); at != std::string::npos;) {
        const auto end = s.find('"', at + 1);
        out.push_back(s.substr(at + 1, end - at - 1));
        at = s.find('"', end + 1);
    }
    return out;
}


int largura_jpeg(const component& img)
{
    const std::string data = std::get<binary_value>(get(img, "Picture.Data")).bytes;
    const std::string classe = "TdxSmartImage";
    if (data.size() <= 1 + classe.size() || data.substr(1, classe.size()) != classe)
        return -1;
    const std::string jpeg = data.substr(1 + classe.size());
    QImage imagem;
    if (!imagem.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()),
                             static_cast<int>(jpeg.size()), "JPEG"))
        return -1;
    return imagem.width();
}

const std::map<std::string, std::string> classes = {
    {"Label", "TppLabel"},        {"DBText", "TppDBText"},
    {"DBMemo", "TppDBMemo"},      {"Shape", "TppShape"},
    {"Line", "TppLine"},          {"Image", "TppImage"},
    {"DBBarCode", "TppDBBarCode"}, {"DB2DBarCode", "TppDB2DBarCode"},
    {"SystemVariable", "TppSystemVariable"}, {"SubReport", "TppSubReport"},
    {"Region", "TppRegion"},
};

void confere_mostra(const component& c, const linha& e)
{
    const std::string tipo = e.tipo, mostra = e.mostra;
    if (tipo == "Shape") {
        EXPECT_EQ(c.find("Shape") != nullptr, mostra == "rounded box");
        if (c.find("Shape")) {
            EXPECT_EQ(get(c, "Shape"), id("stRoundRect"));
        }
        EXPECT_EQ(c.find("Brush.Style") != nullptr, mostra == "box, no fill");
        if (c.find("Brush.Style")) {
            EXPECT_EQ(get(c, "Brush.Style"), id("bsClear"));
        }
    } else if (tipo == "Label") {
        const auto caption = std::get<std::string>(get(c, "Caption"));
        const auto partes = citacoes(mostra);
        if (mostra.starts_with("issued-by caption")) {
            const std::string inicio = "Documento emitido por Velmora Torvik|";
            EXPECT_TRUE(caption.starts_with(inicio)) << caption;
            EXPECT_GT(caption.size(), inicio.size());
        } else if (partes.size() == 1 && mostra == '"' + partes[0] + '"') {
            EXPECT_EQ(caption, partes[0]);
        } else {
            // A fixed text around an address of our choice.
            ASSERT_FALSE(partes.empty()) << mostra;
            EXPECT_TRUE(caption.starts_with(partes.front())) << caption;
            if (mostra.ends_with('"') && partes.size() > 1) {
                EXPECT_TRUE(caption.ends_with(partes.back())) << caption;
            }
            std::size_t fixo = 0;
            for (const auto& p : partes)
                fixo += p.size();
            EXPECT_GT(caption.size(), fixo + 5) << caption;
        }
    } else if (tipo == "DBText" || tipo == "DBMemo" || tipo == "DBBarCode" ||
               tipo == "DB2DBarCode") {
        const auto pedacos = split(mostra, " / ");
        ASSERT_TRUE(pedacos[0].starts_with('`')) << mostra;
        EXPECT_EQ(get(c, "DataField"), str(pedacos[0].substr(1, pedacos[0].size() - 2)));
    } else if (tipo == "Line") {
        const bool pontilhada = mostra.starts_with("dotted ");
        const auto borda = mostra.substr(mostra.find('(') + 1, mostra.find(')') - mostra.find('(') - 1);
        if (borda == "top") {
            EXPECT_EQ(c.find("Position"), nullptr);
        } else {
            const std::string pos = borda == "left" ? "lpLeft" : borda == "right" ? "lpRight" : "lpBottom";
            EXPECT_EQ(get(c, "Position"), id(pos.c_str()));
        }
        EXPECT_EQ(c.find("Pen.Style") != nullptr, pontilhada);
        if (pontilhada) {
            EXPECT_EQ(get(c, "Pen.Style"), id("psDot"));
        }
        EXPECT_EQ(get(c, "Weight"), value(0.75));
    } else if (tipo == "Image") {
        EXPECT_EQ(largura_jpeg(c), mostra == "larger logo picture" ? 102 : 41);
        EXPECT_EQ(get(c, "AlignHorizontal"), id("ahCenter"));
        EXPECT_EQ(get(c, "AlignVertical"), id("avCenter"));
        EXPECT_EQ(get(c, "MaintainAspectRatio"), value(false));
    } else if (tipo == "SystemVariable") {
        EXPECT_EQ(get(c, "VarType"), id(mostra == "page number" ? "vtPageNo" : "vtPageSetDesc"));
    } else if (tipo == "SubReport") {
        const auto pipe = mostra.substr(mostra.find('`') + 1, mostra.rfind('`') - mostra.find('`') - 1);
        EXPECT_EQ(get(c, "DataPipelineName"), str(pipe));
        ASSERT_EQ(c.children.size(), 1u);
        EXPECT_EQ(c.children[0].class_name, "TppChildReport");
        EXPECT_EQ(get(c.children[0], "DataPipeline"), id(pipe.c_str()));
        EXPECT_EQ(get(c.children[0], "DataPipelineName"), str(pipe));
        for (const char* p : {"ExpandAll", "TraverseAllData", "NewPrintJob"})
            EXPECT_EQ(get(c, p), value(false)) << p;
        EXPECT_EQ(get(c, "OutlineSettings.CreateNode"), value(true));
        for (const char* p : {"mmBottomOffset", "mmOverFlowOffset", "mmStopPosition", "mmMinHeight"})
            EXPECT_EQ(get(c, p), num(0)) << p;
    } else if (tipo == "Region") {
        EXPECT_EQ(get(c, "Caption"), str(" "));
        EXPECT_EQ(get(c, "Pen.Style"), id("psClear"));
        EXPECT_EQ(get(c, "Transparent"), value(true));
    } else {
        ADD_FAILURE() << "unknown kind " << tipo;
    }
}

void confere_fonte(const component& c, const linha& e, const contexto& ctx)
{
    std::istringstream in(e.fonte);
    std::int64_t tamanho = 0;
    in >> tamanho;
    bool negrito = false;
    std::string cor, face, palavra;
    while (in >> palavra) {
        if (palavra == "bold" && face.empty())
            negrito = true;
        else if (palavra.starts_with("cl"))
            cor = palavra;
        else
            face += (face.empty() ? "" : " ") + palavra;
    }
    if (face.empty())
        face = "Arial";
    const std::string tipo = e.tipo;
    if (cor.empty()) {
        if (tipo == "DBBarCode" || ctx.window_text.contains(e.nome) ||
            (ctx.danfe && face == "Verdana"))
            cor = "clWindowText";
        else
            cor = "clBlack";
    }
    EXPECT_EQ(get(c, "Font.Size"), num(tamanho));
    EXPECT_EQ(get(c, "Font.Name"), str(face));
    EXPECT_EQ(get(c, "Font.Style"), value(negrito ? set_value{{"fsBold"}} : set_value{}));
    EXPECT_EQ(get(c, "Font.Color"), id(cor.c_str()));
    EXPECT_EQ(get(c, "Font.Charset"),
              id(ctx.ansi.contains(e.nome) ? "ANSI_CHARSET" : "DEFAULT_CHARSET"));
}

void confere_outro(const component& c, const linha& e)
{
    std::string outro = e.outro;
    const std::string tipo = e.tipo;
    const bool texto = tipo == "Label" || tipo == "DBText" || tipo == "DBMemo" ||
                       tipo == "SystemVariable";
    if (outro.starts_with("format \"")) {
        const auto fim = outro.find('"', 8);
        EXPECT_EQ(get(c, "DisplayFormat"), str(outro.substr(8, fim - 8)));
        outro = outro.substr(fim + 1);
        if (outro.starts_with("; "))
            outro = outro.substr(2);
    } else {
        EXPECT_EQ(c.find("DisplayFormat"), nullptr);
    }
    std::set<std::string> ditos;
    for (const auto& w : split(outro, "; "))
        if (!w.empty())
            ditos.insert(w);

    // Each setting of the Other column and the property it stands for; unsaid, it stays off.
    const struct { const char* palavra; const char* prop; value valor; } mapa[] = {
        {"word wrap", "WordWrap", true},
        {"hidden", "Visible", false},
        {"stretches", "Stretch", true},
        {"band width", "ParentWidth", true},
        {"band height", "ParentHeight", true},
        {"stretches with band", "StretchWithParent", true},
        {"reprinted on overflow", "ReprintOnOverFlow", true},
        {"vertically centred", "VerticalAlignment", identifier{"avCenter"}},
    };
    for (const auto& m : mapa) {
        SCOPED_TRACE(m.palavra);
        if (ditos.erase(m.palavra)) {
            EXPECT_EQ(get(c, m.prop), m.valor);
        } else {
            const value* v = c.find(m.prop);
            EXPECT_TRUE(v == nullptr || *v != m.valor);
        }
    }
    const bool fixo = ditos.erase("fixed size") > 0;
    const bool auto_size = ditos.erase("auto-size") > 0;
    if (fixo) {
        EXPECT_EQ(get(c, "AutoSize"), value(false));
    } else if (auto_size) {
        EXPECT_EQ(get(c, "AutoSize"), value(true));
    } else if (texto || tipo == "Image") {
        EXPECT_EQ(c.find("AutoSize"), nullptr);
    }
    if (tipo == "DBMemo") {
        EXPECT_EQ(get(c, "CharWrap"), value(ditos.erase("char wrap") > 0));
    }
    if (ditos.erase("no aspect ratio")) {
        EXPECT_EQ(get(c, "MaintainAspectRatio"), value(false));
    }
    if (ditos.erase("rotated 10 degrees, rotation origin left -195, top 32435")) {
        EXPECT_EQ(get(c, "Angle"), num(10));
        EXPECT_EQ(get(c, "mmRotationOriginLeft"), num(-195));
        EXPECT_EQ(get(c, "mmRotationOriginTop"), num(32435));
    } else {
        EXPECT_EQ(c.find("Angle"), nullptr);
    }
    for (const auto& w : ditos)
        ADD_FAILURE() << "setting not checked: " << w;
}

}  // namespace

void confere(const component& owner, const std::vector<linha>& linhas, const contexto& ctx)
{
    ASSERT_EQ(owner.children.size(), linhas.size()) << owner.name;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const linha& e = linhas[i];
        const component& c = owner.children[i];
        SCOPED_TRACE(std::string(owner.name) + " row " + std::to_string(i + 1) + " " + e.nome);
        const std::string tipo = e.tipo;
        ASSERT_TRUE(classes.contains(tipo)) << tipo;
        EXPECT_EQ(c.class_name, classes.at(tipo));
        EXPECT_EQ(get(c, "UserName"), str(e.nome));
        EXPECT_EQ(get(c, "DesignLayer"), id(ctx.layer_object.c_str()));
        EXPECT_EQ(get(c, "LayerName"), id(ctx.layer_name.c_str()));
        EXPECT_EQ(get(c, "BandType"), num(ctx.band_type));
        if (ctx.group_no >= 0) {
            EXPECT_EQ(get(c, "GroupNo"), num(ctx.group_no));
        } else {
            EXPECT_EQ(c.find("GroupNo"), nullptr);
        }
        EXPECT_EQ(get(c, "mmLeft"), num(e.left));
        EXPECT_EQ(get(c, "mmTop"), num(e.top));
        EXPECT_EQ(get(c, "mmWidth"), num(e.width));
        EXPECT_EQ(get(c, "mmHeight"), num(e.height));

        const bool texto = tipo == "Label" || tipo == "DBText" || tipo == "DBMemo" ||
                           tipo == "SystemVariable";
        const bool dados = tipo == "DBText" || tipo == "DBMemo" || tipo == "DBBarCode" ||
                           tipo == "DB2DBarCode";
        confere_mostra(c, e);
        if (dados) {
            const auto pedacos = split(e.mostra, " / ");
            const std::string pipe = pedacos.size() > 1
                                         ? pedacos[1].substr(1, pedacos[1].size() - 2)
                                         : ctx.pipeline;
            EXPECT_EQ(get(c, "DataPipeline"), id(pipe.c_str()));
            EXPECT_EQ(get(c, "DataPipelineName"), str(pipe));
            EXPECT_EQ(get(c, "ParentDataPipeline"), value(false));
        }
        if (*e.fonte)
            confere_fonte(c, e, ctx);
        else {
            EXPECT_EQ(c.find("Font.Size"), nullptr);
        }

        const std::string a = e.align;
        if (texto) {
            EXPECT_EQ(get(c, "Transparent"), value(true));
            if (a.empty()) {
                EXPECT_EQ(c.find("TextAlignment"), nullptr);
            } else {
                EXPECT_EQ(get(c, "TextAlignment"), id(a == "C" ? "taCentered" : "taRightJustified"));
            }
        }
        if (tipo == "DBBarCode") {
            if (ctx.danfe) {
                EXPECT_EQ(c.find("Alignment"), nullptr);
            } else {
                EXPECT_EQ(get(c, "Alignment"), id("taCenter"));
            }
        }
        confere_outro(c, e);
    }
}

std::vector<const component*> todos(const component& root)
{
    std::vector<const component*> out;
    const auto visita = [&](const auto& self, const component& c) -> void {
        out.push_back(&c);
        for (const auto& filho : c.children)
            self(self, filho);
    };
    visita(visita, root);
    return out;
}

void confere_pipelines(const component& report, const std::vector<pipeline_fields>& esperados)
{
    std::map<std::string, std::vector<std::string>> vistos;
    for (const component* c : todos(report)) {
        if (!c->find("DataField"))
            continue;
        const auto pipe = std::get<std::string>(get(*c, "DataPipelineName"));
        const auto campo = std::get<std::string>(get(*c, "DataField"));
        auto& lista = vistos[pipe];
        if (std::find(lista.begin(), lista.end(), campo) == lista.end())
            lista.push_back(campo);
    }
    std::set<std::string> nomes;
    for (const auto& e : esperados) {
        SCOPED_TRACE(e.pipeline);
        nomes.insert(e.pipeline);
        const auto& lista = vistos[e.pipeline];
        std::vector<std::string> em_ordem;
        std::set<std::string> numerados;
        for (const auto& campo : lista) {
            if (std::find(e.numbered.begin(), e.numbered.end(), campo) != e.numbered.end())
                numerados.insert(campo);
            else
                em_ordem.push_back(campo);
        }
        EXPECT_EQ(em_ordem, e.in_order);
        EXPECT_EQ(numerados, std::set<std::string>(e.numbered.begin(), e.numbered.end()));
    }
    for (const auto& [pipe, lista] : vistos)
        EXPECT_TRUE(nomes.contains(pipe)) << "unknown pipeline " << pipe;
}

void confere_nomes(const component& report)
{
    std::set<std::string> nomes;
    for (const component* c : todos(report)) {
        EXPECT_TRUE(nomes.insert(c->name).second) << c->name << " named twice";
        if (c->find("BandType") && c->class_name.starts_with("Tpp")) {
            EXPECT_TRUE(c->name.starts_with("pp" + c->class_name.substr(3))) << c->name;
        }
    }
}

const component& por_nome(const component& root, const std::string& nome)
{
    for (const component* c : todos(root)) {
        const value* v = c->find("UserName");
        if (v && *v == value(nome))
            return *c;
    }
    throw std::runtime_error("no component named " + nome);
}

}  // namespace tabela
