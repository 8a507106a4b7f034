// The "MatrixProject" tab of the TV-wall sheet (dialog 334, "CMatrixProjPage" in the window table):
// the shared project page over the TV-wall scheme: its projects, the periods (task, start) of the selected one and the
// TV-wall project editor. The editor uploads what it saves; Delete uploads the scheme itself. A
// project is not deleted while a monitor project of that name runs. UI thread only.
#pragma once

#include <memory>

#include "client/monitor/schemeprojectpage.h"
#include "client/tvwall/tvwallpageservices.h"

inline constexpr UINT IDD_MATRIX_PROJ_PAGE = 334;

// The page over the services' scheme; the services outlive it.
class CMatrixProjPage : public CSchemeProjectPage {
public:
    explicit CMatrixProjPage(const TvWallPageServices& services);
};
