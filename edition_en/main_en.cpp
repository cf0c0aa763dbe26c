#include "DravikT3xMain.h"

int main(int argc, char** argv) { return dvt::RunProgram(argc, argv, 0); }
