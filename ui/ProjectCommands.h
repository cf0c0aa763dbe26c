// The window's project-file commands: save the set-up to a ".prj" file and
// load one back. The file format is ProjectFile.h's; this module copies the
// record from and into the settings record and the controls.
#pragma once

#include <string>

#include "ProjectFile.h"

namespace dvt {

class IChipHost;
class TChipChoice;
class TDravikATProg;
class TFileCommands;
class TProgOptions;

class TProjectCommands {
public:
    TProjectCommands(TDravikATProg& w, TProgOptions& options, TChipChoice& choice, TFileCommands& files);

    // SavetoProjectFile1 (Ctrl+F2) saves; LoadFromProjectFile1 (Ctrl+F3) and
    // SpdBtnLdPrj load.
    void Bind();

    void SavetoProjectFile1Click();
    void SpdBtnLdPrjClick();

    // The set-up as the file stores it, from the record and the controls.
    TProjectRecord CurrentProject();
    TProjectRecord CurrentProject(const TChipSettings& settings);
    // A checked record: chip first, then its bytes and the controls, then the
    // target file.
    void ApplyProject(const TProjectRecord& r);

private:
    // The path of the target file as the status bar shows it: what a project names.
    std::string TargetPathShown() const;
    // After a read-back: Yes saves the project all the same.
    bool ReadBackSaveConfirmed();
    void SetControls(const TProjectRecord& r);
    void LoadTarget(const std::string& path);

    TDravikATProg& w_;
    TProgOptions& options_;
    TChipChoice& choice_;
    TFileCommands& files_;
};

}  // namespace dvt
