/*
 * Stacks a vertical bar between two caption lines to show how full a compartment is. The bar holds
 * the volume, the maximum and the current colour, and the getters read them back from it. The top
 * line is plain text made when the volume or caption is set, so the maximum should be set first.
 */
#include "base/uCompartimento.h"

#include <QLabel>
#include <QVBoxLayout>

#include "base/Gauges.h"

namespace {

QLabel* painel(QWidget* pai)
{
    auto* p = new QLabel(pai);
    p->setFixedHeight(18);
    p->setAlignment(Qt::AlignCenter);
    p->setFrameShape(QFrame::NoFrame);
    return p;
}

}  // namespace

TCompartimento::TCompartimento(QWidget* owner) : QFrame(owner)
{
    // Each widget gets a parent here, so Qt deletes them along with this frame.
    FPanelBottom = painel(this);
    FPanelTop = painel(this);
    FPanelCliente = new QWidget(this);
    // Blue and green, $FF0000 and $8000 in the platform's blue-green-red order.
    FCorProgresso = QColor(0, 0, 255);
    FGauge = new TGauge(FPanelCliente);
    FGauge->SetKind(gkVerticalBar);
    FGauge->SetBackColor(palette().color(QPalette::Base));
    FGauge->SetForeColor(FCorProgresso);
    FGauge->SetProgress(0);
    FCorOcioso = QColor(0, 128, 0);

    auto* cliente = new QVBoxLayout(FPanelCliente);
    cliente->setContentsMargins(0, 0, 0, 0);
    cliente->addWidget(FGauge);
    auto* forma = new QVBoxLayout(this);
    forma->setContentsMargins(0, 0, 0, 0);
    forma->setSpacing(0);
    forma->addWidget(FPanelTop);
    // Only the bar stretches; the captions keep their fixed height of 18 pixels.
    forma->addWidget(FPanelCliente, 1);
    forma->addWidget(FPanelBottom);
}

TCompartimento::~TCompartimento() = default;

int TCompartimento::Volume() const { return FGauge->Progress(); }

void TCompartimento::SetVolume(int value)
{
    FGauge->SetProgress(value);
    // With a maximum of 100, a volume of 30 shows "30/100".
    SetCaptionTop(std::to_string(value));
}

int TCompartimento::VolumeMaximo() const { return FGauge->MaxValue(); }

void TCompartimento::SetVolumeMaximo(int value) { FGauge->SetMaxValue(value); }

std::string TCompartimento::CaptionTop() const { return FPanelTop->text().toStdString(); }

void TCompartimento::SetCaptionTop(const std::string& value)
{
    FPanelTop->setText(QString::fromStdString(value + "/" + std::to_string(FGauge->MaxValue())));
}

std::string TCompartimento::CaptionBottom() const { return FPanelBottom->text().toStdString(); }

void TCompartimento::SetCaptionBottom(const std::string& value)
{
    FPanelBottom->setText(QString::fromStdString(value));
}

QColor TCompartimento::Cor() const { return FGauge->ForeColor(); }

// The colour lasts until the next SetOcioso, which puts back one of the two fixed colours.
void TCompartimento::SetCor(const QColor& value) { FGauge->SetForeColor(value); }

void TCompartimento::SetOcioso(bool value)
{
    FOcioso = value;
    FGauge->SetForeColor(FOcioso ? FCorOcioso : FCorProgresso);
}
