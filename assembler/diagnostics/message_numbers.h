// The number of every message of the assembler: the message table files its
// texts under these, and every place that raises a message names it here.
// An error's number is also the exit status it ends the process with, but
// for error 1, whose status is ErrorExitStatus's (global.h).
#pragma once

enum ErrorNumber : int {
  kErrorUnknownWord = 1,
  kErrorTooManyArguments = 2,
  kErrorWrongArgument = 3,
  kErrorUndefinedValue = 4,
  kErrorMacroRedefined = 5,
  kErrorIncludeNotOpened = 6,
  kErrorSetPcAtLabel = 7,
  kErrorMainCalled = 8,
  kErrorNestedMacro = 9,
  kErrorMacroNotFinished = 10,
  kErrorLineEndsBeforeArguments = 11,
  kErrorIncludeOverflow = 12,
  kErrorMacroCallsItself = 13,
  kErrorProgramTooBig = 15,
  kErrorLabelRedefined = 51,
  kErrorDataValue = 100,
  kErrorArgumentType = 101,
  kErrorBlockType = 102,
  kErrorInvalidBlock = 103,
  kErrorMacroArgument = 104,
  kErrorMainArgument = 105,
  kErrorNotTranslated = 200,
  kErrorWrongIndex = 201,
  kErrorCodeTooLong = 202,
};

enum WarningNumber : int {
  kWarningNoBlockForStatement = 1,
  kWarningNoBlockForLabel = 7,
  kWarningRemTooLong = 10,
  kWarningValueCut = 20,
  kWarningDistanceCut = 21,
  kWarningSignExtended = 22,
  kWarningCommaOperand = 23,
};

enum ProgressNumber : int {
  kProgressDefiningInstructions = 1,
  kProgressLexerWorking = 2,
  kProgressLexerDone = 3,
  kProgressTranslating = 4,
  kProgressCode = 5,
  kProgressDump = 6,
  kProgressLabels = 7,
  kProgressFinished = 8,
  kProgressIncludeEndsInMacro = 9,
  kProgressFirstDump = 61,
  kProgressFirstLabels = 71,
};
