/*
 * Feeds a table view from a borrowed span of bytes and a layout, formatting a cell's text only
 * when data() is asked for it. Show() swaps span and layout together, and the row count and cell
 * texts follow from them. Header captions are stored apart, so they survive a Show().
 */
#include "HexViewModel.h"

#include <QTableView>
#include <limits>

namespace dvt {

THexViewModel::THexViewModel(QObject* parent) : QAbstractTableModel(parent) {}

void THexViewModel::Show(std::span<const std::uint8_t> image, const HexLayout& layout) {
    // The reset makes attached views drop indexes and selections that could point past the end of
    // a shorter image.
    beginResetModel();
    image_ = image;
    layout_ = layout;
    endResetModel();
}

int THexViewModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a table have no children.
    if (parent.isValid()) return 0;
    return int(std::min<std::size_t>(layout_.Rows(), std::size_t(std::numeric_limits<int>::max())));
}

int THexViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : HexLayout::kColumnCount;
}

QVariant THexViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= layout_.Rows()) return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(layout_.CellText(image_, std::size_t(index.row()), index.column()));
    if (role == Qt::TextAlignmentRole && index.column() != 0 && index.column() != HexLayout::kTextColumn)
        return int(Qt::AlignCenter);
    return {};
}

QVariant THexViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < HexLayout::kColumnCount)
        return header_[std::size_t(section)];
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return {};
}

bool THexViewModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
        section >= HexLayout::kColumnCount)
        return false;
    // Edit and display role share this one stored caption, which headerData() returns; the signal
    // below makes header views fetch it again.
    header_[std::size_t(section)] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags THexViewModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

THexViewModel* HexModelOf(QTableView* view) { return view ? qobject_cast<THexViewModel*>(view->model()) : nullptr; }

}  // namespace dvt
