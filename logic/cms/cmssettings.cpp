/*
 * Holds the process's one settings object, created on first use.
 */
#include "logic/cms/cmssettings.h"

CmsSettings& GetCmsSettings()
{
    static CmsSettings settings;
    return settings;
}
