#include "DravikT3xMain.h"

// The English edition differs only in the main window's start-up.
int main(int argc, char** argv) { return dvt::RunProgram(argc, argv, dvt::Edition::English); }
