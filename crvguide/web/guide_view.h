// guide_view.h - the web view of the guide window.
//
// No context menu and no frame. Mouse clicks and activating keys in the
// page are reported to the page, so that the next link navigation counts
// as the user's own.
#pragma once

#include <QPointer>
#include <QWebEngineView>

namespace crvguide {

class CCustomControlSite;

class CGuideView : public QWebEngineView {
  Q_OBJECT

 public:
  explicit CGuideView(QWidget* parent = nullptr);
  void SetSite(CCustomControlSite* site);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<CCustomControlSite> site_;
};

}  // namespace crvguide
