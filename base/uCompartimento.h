#pragma once
// TCompartimento: a visual gauge of one load compartment, a vertical bar between a top line
// (volume over the maximum) and a bottom line.
#include <string>

#include <QColor>
#include <QFrame>

class QLabel;
class TGauge;

class TCompartimento : public QFrame {
public:
    explicit TCompartimento(QWidget* owner = nullptr);
    ~TCompartimento() override;

    int Volume() const;
    // Also rewrites CaptionTop with the new volume.
    void SetVolume(int value);
    int VolumeMaximo() const;
    // The top line keeps the old maximum until the next Volume or CaptionTop.
    void SetVolumeMaximo(int value);
    std::string CaptionTop() const;
    // The top line becomes the value, "/" and the maximum.
    void SetCaptionTop(const std::string& value);
    std::string CaptionBottom() const;
    void SetCaptionBottom(const std::string& value);
    QColor Cor() const;
    void SetCor(const QColor& value);
    bool Ocioso() const { return FOcioso; }
    // Idle shows the bar in FCorOcioso, otherwise in FCorProgresso.
    void SetOcioso(bool value);
    int Codigo() const { return FCodigo; }
    void SetCodigo(int value) { FCodigo = value; }

    TGauge* Gauge() const { return FGauge; }
    QLabel* PanelTop() const { return FPanelTop; }
    QLabel* PanelBottom() const { return FPanelBottom; }

private:
    TGauge* FGauge = nullptr;
    QLabel* FPanelTop = nullptr;
    QLabel* FPanelBottom = nullptr;
    QWidget* FPanelCliente = nullptr;
    int FCodigo = 0;
    QColor FCorProgresso;
    QColor FCorOcioso;
    bool FOcioso = false;
};
