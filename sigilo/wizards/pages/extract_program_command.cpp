// extract_program_command.cpp - the command that writes the label-extraction
// program with every valid label of the user.
#include "extract_program_command.h"

#include <filesystem>

#include "base_file.h"
#include "extract_program.h"
#include "file_chooser.h"
#include "key_store.h"
#include "label_wizard.h"
#include "prompter.h"
#include "rwm_profile.h"
#include "sigilo_settings.h"
#include "utilities.h"

namespace sigilo {

namespace {

constexpr const char kOverwrite[] = "%sはすでに存在します。上書きしますか？";
constexpr const char kWritten[] = "%sのファイルを作成しました。";
constexpr const char kFailed[] = "ｱﾌﾟﾘｹｰｼｮﾝの作成に失敗しました。";

}  // namespace

ExtractProgramOutcome CreateExtractProgram(const LabelScreenEnv& env, QWidget* parent) {
  CRWMProfile store(env.profile, env.identity, env.places);
  const LabelCheck identity = EnsureLabelIdentity(store);
  // The owner key goes into the program, so the identity and the key must both be readable. Either
  // failure shows the read message before any file is asked for.
  if (!identity.ok() || !store.LoadOwnerKey()) {
    env.prompter.message(platform::kLiteralText, kRwmReadFailed, platform::PromptIcon::stop);
    return ExtractProgramOutcome::failed;
  }

  ui::SaveRequest request;
  request.filter = "ｱﾌﾟﾘｹｰｼｮﾝﾌｧｲﾙ (*.exe)|*.exe||";
  request.default_name = "透かしラベル抽出プログラム.exe";
  request.default_suffix = "exe";
  request.initial_folder = platform::read(env.profile, sigilo_settings::kRwmExeFolder);
  // An empty stored folder falls back to the documents folder; a stored one gets its trailing
  // separator added.
  if (request.initial_folder.empty())
    request.initial_folder = env.places.documents_folder;
  else
    AddTrailingBackslash(request.initial_folder);
  std::string target;
  if (!env.chooser.ChooseSaveFile(parent, request, target) || target.empty())
    return ExtractProgramOutcome::cancelled;

  std::error_code ec;
  // symlink_status looks at the name itself, so a link, even a dangling one, counts as existing
  // and brings up the question. ec keeps a status error from throwing; such an error then counts
  // as not existing.
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    const platform::PromptAnswer answer =
        env.prompter.ask({platform::kLiteralText, platform::format_message(kOverwrite, {target}),
                          platform::PromptButtons::yes_no, platform::PromptIcon::exclamation});
    // Any answer other than yes, including closing the prompt, cancels with nothing written.
    if (answer != platform::PromptAnswer::yes) return ExtractProgramOutcome::cancelled;
  }

  int write_result = BASE_WRITE_OK;
  // A failed build leaves write_result at BASE_WRITE_OK unless the write itself ran. That keeps
  // the link message limited to a link actually found at the name.
  if (!BuildExtractProgram(store, env.places.extract_stub(), store.LabelFolder(), store.m_ownerKey,
                           today_local(), target, &write_result)) {
    // A link at the chosen name is a name problem: the user picks another.
    if (write_result == BASE_WRITE_LINK)
      env.prompter.message(platform::kLiteralText, kExtractProgramLinkName,
                           platform::PromptIcon::exclamation);
    else
      env.prompter.message(platform::kLiteralText, kFailed);
    return ExtractProgramOutcome::failed;
  }
  // The folder is remembered only after a successful write, so a failed run keeps the previous
  // start folder.
  platform::write(env.profile, sigilo_settings::kRwmExeFolder, GetFolderOfPath(target));
  env.prompter.message(platform::kLiteralText,
                       platform::format_message(kWritten, {GetImageFileName(target)}));
  return ExtractProgramOutcome::written;
}

}  // namespace sigilo
