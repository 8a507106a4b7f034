// CMatrixProjPage: the "MatrixProject" tab of the TV-wall sheet (dialog 334), the shared project
// page over the TV-wall scheme: its projects, the periods (task, start) of the selected one and the
// TV-wall project editor. The editor uploads what it saves; Delete uploads the scheme itself. A
// project is not deleted while a monitor project of that name runs. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/monitor/schemeprojectpage.h"
#include "client/tvwall/tvwallpageservices.h"

inline constexpr UINT IDD_MATRIX_PROJ_PAGE = 334;

class CMatrixProjPage : public CSchemeProjectPage {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixProjPage)

    explicit CMatrixProjPage(const TvWallPageServices& services);
    ~CMatrixProjPage() override;
    static void RegisterTemplate() { RegisterPageTemplate(IDD_MATRIX_PROJ_PAGE); }

protected:
    std::vector<std::string> ProjectNames() const override;
    bool ProjectEntries(const std::string& name, std::vector<Entry>* entries) const override;
    bool HasTasks() const override;
    bool ProjectRunning(const std::string& name) const override;
    bool DeleteProject(const std::string& name) override;
    void UploadScheme() override;
    std::unique_ptr<CSchemeProjectEditor> MakeEditor() override;

private:
    XMLTVWallSchemeParser* Scheme() const;

    const TvWallPageServices& services_;
};
