// The one model of the three hex views: 18 columns (address, 16 bytes, the
// row's characters), each cell formatted when the view asks for it, so a
// 2 MiB image costs no more than the rows on screen.
#pragma once

#include <QAbstractTableModel>
#include <QVariant>
#include <array>
#include <cstdint>
#include <span>

#include "HexLayout.h"

class QTableView;

namespace dvt {

class THexViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit THexViewModel(QObject* parent = nullptr);

    // The view shows `layout` over `image`; the image must outlive the model
    // or the next call. Bytes are read when painted, so later changes to the
    // image show at the next repaint.
    void Show(std::span<const std::uint8_t> image, const HexLayout& layout);
    const HexLayout& Layout() const { return layout_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::span<const std::uint8_t> image_;
    HexLayout layout_;
    std::array<QVariant, HexLayout::kColumnCount> header_;
};

// The hex model of a view (null when the view has another model).
THexViewModel* HexModelOf(QTableView* view);

}  // namespace dvt
