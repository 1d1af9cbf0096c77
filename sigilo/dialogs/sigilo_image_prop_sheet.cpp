// sigilo_image_prop_sheet.cpp - the image property sheet and its two pages.
#include "sigilo_image_prop_sheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

#include "dimageop.h"
#include "frame_metrics.h"
#include "image_file.h"
#include "image_static.h"
#include "prompter.h"
#include "qt_text.h"
#include "rotation_rules.h"
#include "sigilo_strings.h"
#include "thumbnail_item.h"
#include "utilities.h"

namespace sigilo {

namespace {

// The message is given as literal text through kLiteralText rather than as a string id. It is
// shown for both a refused rename and a failed one.
constexpr const char* kRenameFailed = "ファイル名を変更できませんでした";
// The ids of the five value fields, in the same order as the labels built in the constructor.
// Field maps an id to its position here.
constexpr int kFieldIds[5] = {IDC_PATH, IDC_FILE_SIZE, IDC_FORMAT, IDC_PIXEL_SIZE, IDC_STAMP_STATE};
// Indexed by orientation 0..3, so previews_[i] and its radio stand for i quarter turns.
constexpr int kPreviewIds[4] = {IDC_PREVIEW_0, IDC_PREVIEW_90, IDC_PREVIEW_180, IDC_PREVIEW_270};

using ImagePtr = dImagePtr<dDirectImage>;

using ui::qs;

}  // namespace

// --- information page ------------------------------------------------------

CInfoPropPage::CInfoPropPage(CThumbnailItem& item, platform::Prompter& prompter,
                             std::function<bool(const std::string&)> title_taken, QWidget* parent)
    : QWidget(parent), item_(item), prompter_(prompter), title_taken_(std::move(title_taken)) {
  // Pages and controls are named after their numeric ids, so callers can find them with findChild
  // by id.
  setObjectName(QString::number(IDD_INFO_PAGE));
  auto* layout = new QVBoxLayout(this);
  auto* name_group = new QGroupBox(QStringLiteral("画像のファイル名(&F)"), this);
  auto* name_layout = new QVBoxLayout(name_group);
  title_ = new QLineEdit(name_group);
  title_->setObjectName(QString::number(IDC_TITLE_EDIT));
  name_layout->addWidget(title_);
  layout->addWidget(name_group);

  auto* ref_group = new QGroupBox(QStringLiteral("参照ファイル"), this);
  auto* grid = new QGridLayout(ref_group);
  const char* labels[5] = {"場所 ：", "ファイルサイズ ：", "画像形式 ：", "画像サイズ ：", "埋め込み情報 ："};
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), ref_group), i, 0, Qt::AlignTop | Qt::AlignRight);
    fields_[i] = new QLabel(ref_group);
    fields_[i]->setObjectName(QString::number(kFieldIds[i]));
    fields_[i]->setWordWrap(true);
    fields_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(fields_[i], i, 1);
  }
  grid->setColumnStretch(1, 1);
  layout->addWidget(ref_group);
  layout->addStretch(1);

  // Initialisation from the item.
  const long long bytes = GetFileByteSize(item_.GetPath());
  fields_[0]->setText(qs(item_.GetPath()));
  // A negative byte size is shown as IDS_UNKNOWN; the test's missing file shows it this way.
  fields_[1]->setText(bytes < 0 ? qs(LoadString(IDS_UNKNOWN))
                                : qs(FormatString(IDS_BYTES, {std::to_string(bytes)})));
  fields_[2]->setText(qs(item_.type_name));
  // The size is unknown only when both sides are negative. Otherwise both numbers are formatted,
  // e.g. 200 and 100 into IDS_PIXEL_SIZE.
  fields_[3]->setText(
      item_.width < 0 && item_.height < 0
          ? qs(LoadString(IDS_UNKNOWN))
          : qs(FormatString(IDS_PIXEL_SIZE, {std::to_string(item_.width), std::to_string(item_.height)})));
  // Only a stamped value of exactly 1 shows as removable. Every other value, including that of an
  // item with no file, shows as not removable.
  fields_[4]->setText(
      qs(LoadString(item_.GetStamped() == 1 ? IDS_STAMP_REMOVABLE : IDS_STAMP_NOT_REMOVABLE)));
  // The edit starts from the item's title, not its file name; OnOK compares against that same
  // title.
  title_->setText(qs(item_.GetTitle()));
}

// A linear search over the five ids; an id that is not in kFieldIds yields nullptr.
QLabel* CInfoPropPage::Field(int id) const {
  for (int i = 0; i < 5; ++i)
    if (kFieldIds[i] == id) return fields_[i];
  return nullptr;
}

void CInfoPropPage::OnOK() {
  const std::string edited = title_->text().toStdString();
  const std::string old = item_.GetTitle();
  // When the title is unchanged there is no check, no rename and no message.
  if (edited == old) return;
  // The other-title check runs before Rename, so a title held by another item never reaches the
  // files. Without a callback, no title counts as taken.
  const bool taken = title_taken_ && title_taken_(edited);
  // Rename returning 0 counts as failure. Both cases show the same stop message and put the item's
  // old title back into the edit.
  if (taken || item_.Rename(edited) == 0) {
    prompter_.message(platform::kLiteralText, kRenameFailed, platform::PromptIcon::stop);
    title_->setText(qs(old));
  }
}

// --- rotation page ---------------------------------------------------------

CSizePropPage::CSizePropPage(CThumbnailItem& item, const CThumbFrameMetrics& metrics, ARGB workspace,
                             QWidget* parent)
    : QWidget(parent), item_(item), workspace_(workspace) {
  setObjectName(QString::number(IDD_SIZE_PAGE));
  path_ = item_.GetPath();
  // Negative sizes fall back to 96, so ComputeRotation always gets a size to swap.
  width_ = item_.width < 0 ? 96 : item_.width;
  height_ = item_.height < 0 ? 96 : item_.height;
  // All four previews share one box, which is derived from the thumbnail frame's size.
  PreviewBox(metrics.frame_width, metrics.frame_height, box_width_, box_height_);
  // Only an item rotation in 0..3 preselects an orientation. Otherwise orientation_ stays -1, no
  // radio is checked, and ComputeRotation keeps the item's rotation; e.g. rotation 7 leaves
  // rotation_ at 7.
  if (item_.rotation >= 0 && item_.rotation <= 3) orientation_ = item_.rotation;
  rotation_ = ComputeRotation(orientation_, item_.rotation, width_, height_).rotation;

  auto* layout = new QVBoxLayout(this);
  auto* note_row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  note_row->addWidget(icon, 0, Qt::AlignTop);
  note_row->addWidget(new QLabel(QStringLiteral("注意\n\n透かしスタンプを押す時、画像回転編集を行った後、\n"
                                                "スタンプ埋め込み操作を行います"),
                                 this),
                      1);
  layout->addLayout(note_row);

  auto* group = new QGroupBox(QStringLiteral("回転"), this);
  auto* grid = new QGridLayout(group);
  radios_ = new QButtonGroup(this);
  const char* names[4] = {"0°(&1)", "90°(&2)", "180°(&3)", "270°(&4)"};
  for (int i = 0; i < 4; ++i) {
    previews_[i] = new ui::CImageStatic(group);
    previews_[i]->setObjectName(QString::number(kPreviewIds[i]));
    previews_[i]->setFixedSize(box_width_, box_height_);
    // The page filters each preview's events, so a mouse press on a preview chooses its
    // orientation.
    previews_[i]->installEventFilter(this);
    grid->addWidget(previews_[i], 0, i, Qt::AlignCenter);
    auto* radio = new QRadioButton(QString::fromUtf8(names[i]), group);
    // Each radio's group id is its orientation, which the idClicked handler relies on.
    radio->setObjectName(QString::number(IDC_RADIO_0 + i));
    radios_->addButton(radio, i);
    grid->addWidget(radio, 1, i, Qt::AlignCenter);
  }
  layout->addWidget(group);
  layout->addStretch(1);
  if (orientation_ >= 0) radios_->button(orientation_)->setChecked(true);
  // The group has already checked the clicked radio, so only orientation and rotation need
  // updating. Clicking the current radio changes nothing.
  connect(radios_, &QButtonGroup::idClicked, this, [this](int id) {
    if (id != orientation_) {
      orientation_ = id;
      rotation_ = ComputeRotation(orientation_, item_.rotation, width_, height_).rotation;
    }
  });
  // Built last, once previews_ and the box exist. A failure leaves the previews empty and is only
  // recorded in previews_built.
  previews_built = BuildPreviews();
}

ui::CImageStatic* CSizePropPage::Preview(int id) const {
  for (int i = 0; i < 4; ++i)
    if (kPreviewIds[i] == id) return previews_[i];
  return nullptr;
}

bool CSizePropPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (int i = 0; i < 4; ++i)
      if (watched == previews_[i]) {
        ChooseOrientation(i);
        // The press is consumed once it has chosen an orientation. Events for other objects, and
        // all other event types, go on to QWidget.
        return true;
      }
  }
  return QWidget::eventFilter(watched, event);
}

void CSizePropPage::ChooseOrientation(int orientation) {
  // An orientation out of range, or equal to the current one, is ignored, so the radios and
  // rotation stay untouched.
  if (orientation < 0 || orientation > 3 || orientation == orientation_) return;
  orientation_ = orientation;
  // The radio is checked here because a click on a preview does not go through the button group.
  radios_->button(orientation)->setChecked(true);
  rotation_ = ComputeRotation(orientation_, item_.rotation, width_, height_).rotation;
}

// Previews 273/275 from the picture unturned, 274/276 from it turned once;
// each pair's second is the first turned twice more.
bool CSizePropPage::BuildPreviews() {
  for (int pass = 0; pass < 2; ++pass) {
    // The last argument is the pass: pass 0 loads the picture unturned and pass 1 loads it turned
    // once, each fitted into the box. A picture that fails to load fails the whole build.
    ImagePtr picture(LoadImageFitted(path_, box_width_, box_height_, Fit::always, pass));
    if (!picture) return false;
    // A fitted picture that is smaller than the box is centred on a box-sized image of the
    // workspace colour. For example, 200 x 100 fits a 96 x 96 box as 96 x 48 and is placed at y =
    // (96-48)/2 = 24.
    if (picture->width != box_width_ || picture->height != box_height_) {
      ImagePtr padded(dCreateDirectImage(box_width_, box_height_, workspace_));
      if (!padded) return false;
      dCopyImage(padded.get(), (box_width_ - picture->width) / 2, (box_height_ - picture->height) / 2,
                 picture.get(), 0, 0, picture->width, picture->height, 255);
      picture = std::move(padded);
    }
    previews_[pass]->SetImage(picture.get());
    // A double quarter turn gives the half turn, so pass 0 fills previews 0 and 2 and pass 1 fills
    // 1 and 3. A failed half turn leaves that preview empty without failing the build.
    ImagePtr half(dRotate90Image(picture.get(), 2));
    if (half) previews_[pass + 2]->SetImage(half.get());
  }
  return true;
}

// rotation_ is written even when no orientation was chosen; in that case it holds the item's own
// rotation, so the item keeps it.
void CSizePropPage::OnOK() { item_.rotation = rotation_; }

// --- the sheet -------------------------------------------------------------

CImagePropSheet::CImagePropSheet(CThumbnailItem& item, const CThumbFrameMetrics& metrics, bool several,
                                 platform::Prompter& prompter,
                                 std::function<bool(const std::string&)> title_taken, ARGB workspace,
                                 QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(qs(LoadString(IDS_PROPERTIES)));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  // With several images, info_ stays null; accept checks it before calling it.
  if (!several) {
    info_ = new CInfoPropPage(item, prompter, std::move(title_taken), tabs_);
    tabs_->addTab(info_, QStringLiteral("画像情報"));
  }
  size_ = new CSizePropPage(item, metrics, workspace, tabs_);
  tabs_->addTab(size_, QStringLiteral("画像回転表示"));
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// The pages write the item only here, the rename first and then the rotation. A refused rename
// still accepts the sheet. Reject is QDialog's own, so Cancel writes nothing.
void CImagePropSheet::accept() {
  if (info_) info_->OnOK();
  size_->OnOK();
  QDialog::accept();
}

}  // namespace sigilo
