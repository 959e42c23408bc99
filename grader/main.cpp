/*
 * Passes the command line to GradeMain, whose result becomes the exit status.
 */
#include "grade_main.h"

int main(int argc, char** argv) { return grader::GradeMain(argc, argv); }
