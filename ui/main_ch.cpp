/*
 * Starts the program as its Chinese edition; RunProgram's result becomes the exit code.
 */
#include "DravikT3xMain.h"

int main(int argc, char** argv) { return dvt::RunProgram(argc, argv, dvt::Edition::Chinese); }
