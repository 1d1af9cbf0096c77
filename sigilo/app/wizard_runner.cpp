// wizard_runner.cpp - the program's wizard runner: builds each request's real
// sheet, runs it and reads its outcome.
#include "wizard_runner.h"

#include "extract_program_command.h"
#include "qt_text.h"
#include "rwm_detect.h"
#include "rwm_embed.h"
#include "rwm_label_manager_dlg.h"
#include "sigilo_strings.h"
#include "vwm_detect.h"
#include "vwm_embed.h"

namespace sigilo {

namespace {

using ui::qs;

// Runs the sheet modally. Only a Finish result counts as finished; Cancel or any other exec result
// does not. The done flag is read from the sheet after it has closed, whatever the result was.
WizardOutcome OutcomeOf(ui::WizardSheet& sheet) {
  const int result = sheet.exec();
  return WizardOutcome{result == ui::WizardSheet::Finish, sheet.isDone()};
}

}  // namespace

WizardOutcome SheetWizardRunner::Run(const WizardRequest& request) {
  // Works on a copy of the services, so the thumbnail size read now goes into this sheet alone and
  // the stored services stay as they were given. Without a size callback, the stored size is used.
  WizardServices services = services_;
  if (thumbnail_size_) services.thumbnail_size = thumbnail_size_();
  // The caption is loaded for every kind. Only the stamp and removal sheets take it as text; the
  // label sheets below get the id itself.
  const QString caption = qs(LoadString(request.caption_id));
  switch (request.kind) {
    case WizardKind::stamp: {
      CVWMEmbed sheet(services, request.mode, request.items, caption, parent_);
      return OutcomeOf(sheet);
    }
    case WizardKind::stamp_removal: {
      CVWMDetect sheet(services, request.items, caption, parent_);
      return OutcomeOf(sheet);
    }
    // Label kinds fall through to the second switch. The stamp kinds return before the label
    // environment is built, so they never touch the identity store.
    default:
      break;
  }
  // The profile, prompter and chooser are dereferenced here, so they must be set in the services
  // before any label kind is run.
  const LabelScreenEnv env{*services.profile, identity_, services.places, *services.prompter,
                           *services.chooser};
  switch (request.kind) {
    case WizardKind::label_embed: {
      CRWMEmbed sheet(env, request.caption_id, request.mode, parent_);
      sheet.SetItemList(request.items);
      const int result = sheet.exec();
      return WizardOutcome{result == ui::WizardSheet::Finish, sheet.m_bDone != 0};
    }
    case WizardKind::label_extract: {
      CRWMDetect sheet(env, request.caption_id, request.one_image, parent_);
      sheet.SetItemList(request.items);
      const int result = sheet.exec();
      return WizardOutcome{result == ui::WizardSheet::Finish, sheet.m_bDone != 0};
    }
    case WizardKind::label_manager: {
      CRWMLabelManagerDlg dialog(env, parent_);
      dialog.exec();
      // The manager always reports Finish and never done, whatever the dialog returned.
      return WizardOutcome{true, false};
    }
    case WizardKind::extract_program:
      // Counts as finished only when the command reports a written program; it is never done.
      return WizardOutcome{CreateExtractProgram(env, parent_) == ExtractProgramOutcome::written, false};
    default:
      // Any other kind yields the default outcome, which is neither finished nor done.
      return {};
  }
}

}  // namespace sigilo
