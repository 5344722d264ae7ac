#pragma once
// The preview window of the screen device: one page at a time, drawn by the renderer's painter.
// It opens at 900 x 1000 pixels, or smaller where the screen has less room: its frame, once the
// window system has given it one, stays inside the screen's available area.
#include <QDialog>

#include "templates/renderer.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace templates {

class report_preview : public QDialog {
public:
    explicit report_preview(page_list pages, QWidget* parent = nullptr);

    int CurrentPage() const { return m_page; }  // from 0
    double Zoom() const { return m_zoom; }      // 1 is 100 %
    void ShowPage(int index);                   // clamped to the pages there are
    void FirstPage() { ShowPage(0); }
    void PriorPage() { ShowPage(m_page - 1); }
    void NextPage() { ShowPage(m_page + 1); }
    void LastPage() { ShowPage(m_pages.page_count() - 1); }
    void SetZoom(double zoom);
    void Zoom100() { SetZoom(1); }
    // The zoom at which the paper's width fills the visible width.
    void ZoomPageWidth();
    const QImage& PageImage() const { return m_image; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Repaint();

    page_list m_pages;
    int m_page = 0;
    double m_zoom = 1;
    QImage m_image;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QLabel* m_status = nullptr;
};

}  // namespace templates
