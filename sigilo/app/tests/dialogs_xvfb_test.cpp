// sigilo's real composition (CQZutilProgram, as main builds it) on an X server:
// every menu command, tool-bar button and dialog button that opens a
// window is pressed from a table, its window must show, and is closed
// again. Only the outside world is stood in for: the desktop opener is a
// script on PATH and the page editor a script in the family folder, both
// writing down how they were started; the images are drawn at test time.
// The table's harness is tests/support's dialog_table.h.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dialog_table.h"
#include "identity_store.h"
#include "key_store.h"
#include "qzutil_doc.h"
#include "qzutil_program.h"
#include "qzutil_view.h"
#include "rwm_profile.h"
#include "sigilo_main_frame.h"
#include "sigilo_menus.h"
#include "sigilo_strings.h"
#include "thumbnail_item.h"
#include "utilities.h"
#include "widget_test_util.h"
#include "wizard_places.h"

namespace {

using namespace sigilo;             // the command ids
using namespace suite_test::table;  // How, Shows, Then, Step, Row, kNoWindow

const Row kRows[] = {
    {"open_menu",
     1,
     {{How::menu, ID_FILE_OPEN_IMAGES, nullptr, Shows::window, "画像ファイルを開く", nullptr}}},
    {"open_bar",
     1,
     {{How::tool_bar, ID_FILE_OPEN_IMAGES, nullptr, Shows::window, "画像ファイルを開く", nullptr}}},
    {"delete_menu", 1, {{How::menu, ID_EDIT_CLEAR, nullptr, Shows::message, "Sigilo２", "削除"}}},
    {"delete_bar", 1, {{How::tool_bar, ID_EDIT_CLEAR, nullptr, Shows::message, "Sigilo２", "削除"}}},
    {"properties_menu",
     1,
     {{How::menu, ID_IMAGE_PROPERTIES, nullptr, Shows::window, "画像のプロパティ", nullptr}}},
    {"properties_two",
     2,
     {{How::menu, ID_IMAGE_PROPERTIES, nullptr, Shows::window, "画像のプロパティ", nullptr}}},
    {"show_image_menu", 1, {{How::menu, ID_SHOW_IMAGE, nullptr, Shows::opener, kNoWindow, "QZtovra.htm"}}},
    {"show_image_bar", 1, {{How::tool_bar, ID_SHOW_IMAGE, nullptr, Shows::opener, kNoWindow, "QZtovra.htm"}}},
    {"send_thumbnails_menu",
     1,
     {{How::menu, ID_SEND_THUMBNAILS, nullptr, Shows::opener, kNoWindow, "crvpage -i "}}},
    {"send_thumbnails_bar",
     1,
     {{How::tool_bar, ID_SEND_THUMBNAILS, nullptr, Shows::opener, kNoWindow, "crvpage -i "}}},
    {"send_jpegs_menu", 1, {{How::menu, ID_SEND_JPEGS, nullptr, Shows::opener, kNoWindow, "crvpage -i "}}},
    {"stamp_easy_menu",
     1,
     {{How::menu, ID_STAMP_EASY, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_easy_bar",
     1,
     {{How::tool_bar, ID_STAMP_EASY, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_illustration_menu",
     1,
     {{How::menu, ID_STAMP_ILLUSTRATION, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_illustration_bar",
     1,
     {{How::tool_bar, ID_STAMP_ILLUSTRATION, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_text_menu",
     1,
     {{How::menu, ID_STAMP_TEXT, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_text_bar",
     1,
     {{How::tool_bar, ID_STAMP_TEXT, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_remove_menu",
     1,
     {{How::menu, ID_STAMP_REMOVE, nullptr, Shows::window, "透かしスタンプを取り去ります", nullptr}}},
    {"stamp_remove_bar",
     1,
     {{How::tool_bar, ID_STAMP_REMOVE, nullptr, Shows::window, "透かしスタンプを取り去ります", nullptr}}},
    {"illustration_select",
     1,
     {{How::menu, ID_STAMP_ILLUSTRATION, nullptr, Shows::window, "透かしスタンプを押します", nullptr},
      {How::button, 0, "イラストの選択(&S)", Shows::window, "透かしスタンプの選択", nullptr},
      {How::button, 0, "変更(&B)", Shows::window, "QFileDialog", nullptr}}},
    {"illustration_select_help",
     1,
     {{How::menu, ID_STAMP_ILLUSTRATION, nullptr, Shows::window, "透かしスタンプを押します", nullptr},
      {How::button, 0, "イラストの選択(&S)", Shows::window, "透かしスタンプの選択", nullptr},
      {How::button, 0, "ヘルプ(&H)", Shows::window, "Test help", nullptr}}},
    {"easy_stamp_browse",
     1,
     {{How::menu, ID_STAMP_EASY, nullptr, Shows::window, "透かしスタンプを押します", nullptr},
      {How::item, 0, "ハート（赤・中央）", Shows::nothing, nullptr, nullptr},
      {How::button, 0, "次へ(&N) >", Shows::message, "Sigilo２", "欠けた画像", Then::accept},
      {How::button, 0, "参照(&R)...", Shows::window, "QFileDialog", nullptr}}},
    {"removal_browse",
     1,
     {{How::menu, ID_STAMP_REMOVE, nullptr, Shows::window, "透かしスタンプを取り去ります", nullptr},
      {How::button, 0, "参照(&R)...", Shows::window, "QFileDialog", nullptr}}},
    {"label_embed_browse",
     1,
     {{How::menu, ID_LABEL_EMBED_REGISTERED, nullptr, Shows::window, "見えない透かしを埋め込みます", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "参照(&B)...", Shows::window, "QFileDialog", nullptr}}},
    {"label_register_menu",
     1,
     {{How::menu, ID_LABEL_REGISTER_EMBED, nullptr, Shows::window, "見えない透かしを埋め込みます", nullptr}}},
    {"label_register_bar",
     1,
     {{How::tool_bar, ID_LABEL_REGISTER_EMBED, nullptr, Shows::window, "見えない透かしを埋め込みます",
       nullptr}}},
    {"label_embed_registered_menu",
     1,
     {{How::menu, ID_LABEL_EMBED_REGISTERED, nullptr, Shows::window, "見えない透かしを埋め込みます",
       nullptr}}},
    {"label_embed_registered_bar",
     1,
     {{How::tool_bar, ID_LABEL_EMBED_REGISTERED, nullptr, Shows::window, "見えない透かしを埋め込みます",
       nullptr}}},
    {"label_extract_menu",
     1,
     {{How::menu, ID_LABEL_EXTRACT, nullptr, Shows::window, "見えない透かしを抽出します", nullptr}}},
    {"label_extract_bar",
     1,
     {{How::tool_bar, ID_LABEL_EXTRACT, nullptr, Shows::window, "見えない透かしを抽出します", nullptr}}},
    {"label_manager",
     1,
     {{How::menu, ID_LABEL_MANAGE, nullptr, Shows::window, "透かしラベルの管理", nullptr}}},
    {"extract_program",
     1,
     {{How::menu, ID_CREATE_EXTRACT_PROGRAM, nullptr, Shows::window, "QFileDialog", nullptr}}},
    {"navi_window", 1, {{How::menu, ID_VIEW_NAVIBAR, nullptr, Shows::window, "Sigilo２へようこそ", nullptr}}},
    {"help_home_page",
     1,
     {{How::menu, ID_HOMEPAGE, nullptr, Shows::message, "Sigilo２", "が見つかりません"}}},
    {"help_support",
     1,
     {{How::menu, ID_ONLINE_SUPPORT, nullptr, Shows::message, "Sigilo２", "が見つかりません"}}},
    {"help_topics", 1, {{How::menu, ID_HELP_FINDER, nullptr, Shows::window, "Test help", nullptr}}},
    {"help_f1", 1, {{How::key, ID_HELP, nullptr, Shows::window, "Test help", nullptr}}},
    {"help_topics_bar", 1, {{How::tool_bar, ID_HELP_FINDER, nullptr, Shows::window, "Test help", nullptr}}},
    {"about", 1, {{How::menu, ID_APP_ABOUT, nullptr, Shows::window, "Sigilo２のバージョン情報", nullptr}}},
    // A black drawing on a transparent background holding black, as
    // editors save it: a light thumbnail, not a black box (the check: the
    // thumbnail looks like the picture over white).
    {"transparent_drawing_thumbnail", 1, {{How::open, 0, "drawing.png", Shows::check, nullptr, nullptr}}},
    {"exit", 1, {{How::menu, ID_APP_EXIT, nullptr, Shows::message, "Sigilo２", "終了"}}},
};

// The transparent drawing: a black ring 8 pixels wide and a diagonal line
// on pixels that are black with alpha 0.
QImage TransparentDrawing() {
  QImage img(256, 192, QImage::Format_ARGB32);
  img.fill(QColor(0, 0, 0, 0));
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 8));
  p.drawEllipse(QPoint(128, 96), 64, 64);
  p.drawLine(0, 0, 255, 191);
  return img;
}

// Mean brightness of a picture as it looks over white (alpha blended).
double MeanOverWhite(const QImage& img) {
  double sum = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      const int a = qAlpha(c);
      auto over = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
      sum += (0.299 * over(qRed(c)) + 0.587 * over(qGreen(c)) + 0.114 * over(qBlue(c))) / 255.0;
    }
  return sum / (double(img.width()) * img.height());
}

class SigiloDialogsXvfb : public suite_test::DialogTable<SigiloDialogsXvfb, sigilo::CQZutilProgram> {
 public:
  static constexpr suite_test::TableProgram kProgram{.name = "sigilo",
                                                     .data = "qlodata",
                                                     .photo_width = 300,  // the label wizard's size
                                                     .photo_height = 280,
                                                     .select_all = ID_EDIT_SELECT_ALL,
                                                     .welcome = "Sigilo２へようこそ"};

  // The transparent drawing, the stubs in the family folder, and a label
  // the user registered before (the label commands need one).
  static void Prepare(ui::ProgramPlaces& places) {
    const std::string root = world_->root;
    ASSERT_TRUE(TransparentDrawing().save(QString::fromStdString(root + "/photos/drawing.png")));
    const std::string build = std::getenv("SUITE_BIN_DIR");
    const std::string family = suite_test::FamilyFolder(*world_);
    std::filesystem::create_symlink(build + "/bin/QZtovra.bin", family + "/bin/QZtovra.bin");
    std::filesystem::create_symlink(build + "/bin/QZtovra2.bin", family + "/bin/QZtovra2.bin");
    suite_test::UserProfile user(places, sigilo::LoadString(sigilo::IDS_PROFILE_KEY),
                                 sigilo::LoadString(sigilo::IDS_APP_TITLE));
    platform::FileIdentityStore identity(places.folders.identity_store_folder());
    const std::string install =
        GetInstallFolder(platform::IniMachineStore(places.machine_store), places.folders.program_file);
    sigilo::CRWMProfile labels(
        user.profile, identity,
        sigilo::WizardPlaces{install, GetMyDocumentsFolder(places.folders, install),
                             GetAppDataFolder(places.folders, install), GetTempFolder(places.folders)});
    ASSERT_TRUE(labels.EnsureUserGuid());
    sigilo::LabelFields fields;
    fields.number = "0";
    fields.date = "2024/03/05";
    fields.name = "Owner";
    ASSERT_EQ(labels.WriteLabelFile(labels.LabelPath("owner"), fields), 1);
  }

 protected:
  std::string Check(const Step& step) override { return ThumbnailProblem(step.button); }

  // A picture the row opened is kept as a screenshot and taken out again.
  void AfterRow(bool) override {
    for (const Step& step : GetParam().steps) {
      if (step.how != How::open) continue;
      save_artifact(app().frame()->grab().toImage(),
                    QStringLiteral("sigilo_dialogs/%1").arg(GetParam().name));
      sigilo::CQZutilDoc* doc = app().document();
      for (int i = doc->GetCount() - 1; i >= 0; --i)
        if (doc->GetItem(i)->GetPath() == world_->root + "/photos/" + step.button)
          doc->RemoveItem(doc->GetItem(i));
    }
  }

  // What is wrong with the last item's thumbnail on screen, empty when it
  // shows the picture `name` as it looks over white: the picture's part of
  // the thumbnail has the picture's mean brightness over white.
  static std::string ThumbnailProblem(const std::string& name) {
    sigilo::CQZutilApp& app = DialogTable::app();
    sigilo::CQZutilDoc* doc = app.document();
    const int index = doc->GetCount() - 1;
    const sigilo::CThumbnailItem* item = index >= 0 ? doc->GetItem(index) : nullptr;
    if (!item || item->GetPath() != world_->root + "/photos/" + name)
      return "the picture is not the last item";
    if (!item->thumbnail()) return "no thumbnail yet";
    sigilo::CQZutilView* view = app.frame()->GetActiveView();
    const QPoint origin = view->CellOriginInViewport(index);
    const sigilo::CellGeometry g = item->Draw(origin.x(), origin.y(), index);
    const QRect box(QPoint(g.thumbnail.left, g.thumbnail.top),
                    QPoint(g.thumbnail.right - 1, g.thumbnail.bottom - 1));
    const QImage shot = view->viewport()->grab().toImage();
    if (!shot.rect().contains(box)) return "the thumbnail lies outside the view";
    // The picture fitted into the box, centred; a pixel in from its edges.
    const QImage picture(QString::fromStdString(item->GetPath()));
    int w = box.width(), h = box.width() * picture.height() / picture.width();
    if (h > box.height()) h = box.height(), w = box.height() * picture.width() / picture.height();
    const QRect part(box.left() + (box.width() - w) / 2 + 1, box.top() + (box.height() - h) / 2 + 1, w - 2,
                     h - 2);
    const double got = MeanOverWhite(shot.copy(part)), want = MeanOverWhite(picture);
    if (std::abs(got - want) > 0.03)
      return "the thumbnail's mean brightness is " + std::to_string(got) + ", the picture's over white " +
             std::to_string(want);
    return {};
  }
};

TEST_P(SigiloDialogsXvfb, OpensItsWindow) { RunRow(); }

INSTANTIATE_TEST_SUITE_P(Commands, SigiloDialogsXvfb, ::testing::ValuesIn(kRows), suite_test::RowName);

}  // namespace
