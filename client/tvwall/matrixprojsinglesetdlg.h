// CMatrixProjSingleSetDlg: the TV-wall project editor (dialog 347), the shared project editor over
// the TV-wall scheme: its rows are periods (task, "HH:mm" start and end); a period must end after
// it starts and share no minute with another row. Save writes the project into the TV-wall scheme
// and uploads the scheme; "Save and Send" then sends the project to each decoder its tasks use
// (request 1616, type 0), only after a save that succeeded. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "client/monitor/schemeprojecteditor.h"
#include "client/tvwall/tvwallpageservices.h"

inline constexpr UINT IDD_MATRIX_PROJ_SINGLE_SET = 347;
inline constexpr UINT IDC_MATRIX_PROJ_SAVE_SEND = 1689;

class CMatrixProjSingleSetDlg : public CSchemeProjectEditor {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixProjSingleSetDlg)

    // Each decoder's part of a project is printed into a buffer of this size.
    static constexpr int kSendBufferSize = 1 << 20;

    explicit CMatrixProjSingleSetDlg(const TvWallPageServices& services, CWnd* parent = nullptr);
    static void RegisterTemplate();

    void OnSaveAndSend();
    // The project named in the name edit, printed per decoder and sent to each.
    void SendToDecoders();

protected:
    std::vector<std::string> TaskNames() const override;
    std::vector<Row> ProjectRows(const std::string& name) const override;
    Written WriteProject(int mode, const std::string& name, const std::string& projectName,
                         const std::vector<Row>& rows) override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    const TvWallPageServices& services_;
    CWinXPButtonST sendButton_;
};
