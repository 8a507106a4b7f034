// How a logic module gets its processors: the module (core/) knows them only as CProcessorBase
// slots; the processors themselves live outside core/ and are made here. The facade calls this
// once, right after it made the module; tests that build a CLogicMdlImp call it or install their
// own.
#pragma once

class CLogicMdlImp;

// Makes every processor that exists (the CMS session with its data-store calls, for now) and puts
// each into its slot of logic. Defined in logic/moduleprocessors.cpp.
void InstallModuleProcessors(CLogicMdlImp& logic);
