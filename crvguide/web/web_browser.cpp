// web_browser.cpp - the real browser over the guide view.
#include "web_browser.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QWebEngineHistory>

#include "custom_occ_manager.h"
#include "guide_view.h"

namespace crvguide {

CWebEngineBrowser::CWebEngineBrowser(CCustomOccManager& manager, QWidget* parent)
    : CWebBrowser(parent), view_(new CGuideView(parent)), site_(manager.CreateSite(view_)) {
  view_->SetSite(site_);
  connect(site_, &QWebEnginePage::loadStarted, this, &CWebBrowser::DownloadBegin);
  connect(site_, &QWebEnginePage::loadFinished, this, [this] { emit DownloadComplete(); });
  connect(site_->action(QWebEnginePage::Back), &QAction::changed, this,
          &CWebEngineBrowser::UpdateCommandStates);
  connect(site_->action(QWebEnginePage::Forward), &QAction::changed, this,
          &CWebEngineBrowser::UpdateCommandStates);
  connect(site_, &QWebEnginePage::urlChanged, this, &CWebEngineBrowser::UpdateCommandStates);
  // The first page's load reports both states, off when there is no history.
  connect(site_, &QWebEnginePage::loadStarted, this, &CWebEngineBrowser::UpdateCommandStates);
  // One binding for F1, on the top-level window: it also fires with the
  // focus in the page.
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), view_->window());
  f1->setContext(Qt::WindowShortcut);
  connect(f1, &QShortcut::activated, this, &CWebBrowser::helpRequested);
}

CWebEngineBrowser::~CWebEngineBrowser() = default;

void CWebEngineBrowser::UpdateCommandStates() {
  const bool back = site_->history()->canGoBack();
  const bool forward = site_->history()->canGoForward();
  if (forward != can_forward_) {
    can_forward_ = forward;
    emit CommandStateChange(CSC_NAVIGATEFORWARD, forward);
  }
  if (back != can_back_) {
    can_back_ = back;
    emit CommandStateChange(CSC_NAVIGATEBACK, back);
  }
}

void CWebEngineBrowser::GoBack() { view_->back(); }
void CWebEngineBrowser::GoForward() { view_->forward(); }
void CWebEngineBrowser::Navigate(const QString& url) {
  // A path names a local page; anything else is taken as a URL as it stands.
  view_->setUrl(url.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(url) : QUrl(url));
}
void CWebEngineBrowser::Refresh() { view_->reload(); }
void CWebEngineBrowser::Stop() { view_->stop(); }
QWidget* CWebEngineBrowser::widget() const { return view_; }

}  // namespace crvguide
