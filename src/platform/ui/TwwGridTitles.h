#pragma once

#include <QHeaderView>

#include <functional>

// The title row of a TwwDataGrid: a header whose sections, once drawn, are handed to a hook that may
// draw over them (a sort arrow).
class TwwGridTitles : public QHeaderView {
    Q_OBJECT
public:
    using AfterDraw = std::function<void(QPainter *painter, const QRect &rect, int logicalIndex)>;

    explicit TwwGridTitles(QWidget *parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}

    void setAfterDraw(AfterDraw hook) { m_afterDraw = std::move(hook); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    AfterDraw m_afterDraw;
};
