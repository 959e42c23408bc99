" Vim syntax file
" Language:	source language of the DLX assembler morwen
" Files:	detected by content, see ftdetect/morwen.vim
"
" The scanner of the assembler has no line structure: a statement ends when
" it has read as many argument words as it takes, so the argument words of an
" instruction are matched here as a chain (nextgroup) that may run on over
" line ends. Whatever is not consumed by a chain stands where a statement may
" start.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

" A word is everything up to a blank, a tab, a line end, "*" or ":".
" Where a statement may start: at the start of a line, after blanks or
" after the ":" of a label.
let s:start = '\%(^\|[ \t:]\)\@<='
" Where a keyword written without blanks before it ends: a longer word wins.
let s:alone = '\%([ \t*]\|$\)\@='

" --- values inside argument words ------------------------------------------

" Numbers as the assembler reads them: sign, then 0x hexadecimal, leading-0
" octal or decimal; reading stops at the first character that does not fit.
syn match morwenNumber contained '[^ \t=]\@<![-+]\=\%(0[xX]\x\+\|\d\+\)'
" R, r, D or d and a number up to 31; anything after the number is ignored.
syn match morwenRegister contained '[^ \t=]\@<![RrDd]+\=\%(0[xX]0*1\=\x\x\@!\|0\+\%([0-3]\o\|\o\)\=\o\@!\|\%([12]\d\|3[01]\|\d\)\d\@!\)'
" The parameters of a macro body, whole words only.
syn match morwenParameter contained '[^ \t=]\@<!\$[1-8][^ \t*:]\@!'
syn cluster morwenValue contains=morwenNumber,morwenRegister,morwenParameter

" One argument word; the chains below link these up to the count.
syn match morwenArgument1 contained '[^ \t*:]\+' contains=@morwenValue
syn match morwenArgument2 contained '[^ \t*:]\+' contains=@morwenValue
      \ nextgroup=morwenArgument1 skipwhite skipnl skipempty
syn match morwenArgument3 contained '[^ \t*:]\+' contains=@morwenValue
      \ nextgroup=morwenArgument2 skipwhite skipnl skipempty

" --- statement words: macro calls and instructions -------------------------

" A word that is neither a keyword nor a mnemonic calls a macro; its
" parameter count is not known here, so the rest of the line is taken as
" its arguments.
exe 'syn match morwenCall ''' . s:start . '\a[^ \t*:]*' . s:alone . ''' nextgroup=morwenCallArguments skipwhite'
syn match morwenCallArguments contained '[^*]*' contains=@morwenValue

" Mnemonics in any letter case, grouped by their number of arguments.
syn case ignore
exe 'syn match morwenInstruction3 ''' . s:start
      \ . '\%(lw\|sw\|addi\|add\|sub\|and\|or\|xor\|sgti\|seqi\|sgei\|slti\|snei\|slei\)'
      \ . s:alone . ''' nextgroup=morwenArgument3 skipwhite skipnl skipempty'
exe 'syn match morwenInstruction2 ''' . s:start . '\%(slli\|srli\|beqz\|bnez\|move\)'
      \ . s:alone . ''' nextgroup=morwenArgument2 skipwhite skipnl skipempty'
exe 'syn match morwenInstruction1 ''' . s:start . '\%(jr\|jalr\)'
      \ . s:alone . ''' nextgroup=morwenArgument1 skipwhite skipnl skipempty'
exe 'syn match morwenInstruction0 ''' . s:start . 'nop' . s:alone
      \ . ''' nextgroup=morwenGluedWord skipwhite skipnl skipempty'
syn case match

" The blanks after a statement without arguments belong to that statement,
" so the next word meets no blanks: a keyword followed by letters there is an
" ordinary word.
syn match morwenGluedWord contained
      \ '\%(MA\|ME\|DS\|ds\|DC\|dc\|DX\|dx\|[Pp][Cc]=\|[Bb][Zz]=\)[^ \t*:]\+:\@!'
      \ nextgroup=morwenCallArguments skipwhite

" --- labels and constants --------------------------------------------------

exe 'syn match morwenLabel ''' . s:start . '\a[^ \t*:#<=>]*:'''
exe 'syn match morwenConstant ''' . s:start . '\a[^ \t*:#<=>]*:\s*='''
      \ . ' nextgroup=morwenValueWord skipwhite skipnl skipempty'
syn match morwenValueWord contained '[^ \t*:]\+' contains=@morwenValue

" --- keywords --------------------------------------------------------------

" Each keyword once without blanks before it (then only a whole word) and
" once after blanks (then it is cut off from letters that follow it).
function! s:Keyword(group, word, next)
  let l:tail = a:next ==# '' ? '' : ' nextgroup=' . a:next
  exe 'syn match ' . a:group . ' ''\%(^\|:\)\@<=' . a:word . s:alone . '''' . l:tail
  exe 'syn match ' . a:group . ' ''[ \t]\@<=' . a:word . '''' . l:tail
endfunction

call s:Keyword('morwenReserve', '\%(DS\|ds\)', 'morwenReserveSize skipwhite')
call s:Keyword('morwenData', '\%(DC\|dc\)', 'morwenValueWord skipwhite skipnl skipempty')
call s:Keyword('morwenFile', '\%(DX\|dx\)', 'morwenFileName skipwhite skipnl skipempty')
call s:Keyword('morwenMacroStart', 'MA', 'morwenMacroName skipwhite skipnl skipempty')
call s:Keyword('morwenMacroEnd', 'ME', '')

" Set PC: "=" ends the keyword; written without blanks before the letters,
" "=" must be followed by a blank or the line end.
exe 'syn match morwenSetPc ''\%(^\|:\)\@<=\%([Pp][Cc]\|[Bb][Zz]\)\%(\s\+=\|=' . s:alone . '\)'''
      \ . ' nextgroup=morwenValueWord skipwhite skipnl skipempty'
syn match morwenSetPc '[ \t]\@<=\%([Pp][Cc]\|[Bb][Zz]\)\s*='
      \ nextgroup=morwenValueWord skipwhite skipnl skipempty

" An include needs no blank on either side: no word begins with "#".
exe 'syn match morwenInclude ''' . s:start . '#\%(include\|INCLUDE\)'''
      \ . ' nextgroup=morwenFileName skipwhite skipnl skipempty'

" The size of a reserve and its fill value, both on the keyword's line.
syn match morwenReserveSize contained '[^ \t*:]\+' contains=@morwenValue
      \ nextgroup=morwenValueWord skipwhite
syn match morwenFileName contained '[^ \t*:]\+'
syn match morwenMacroName contained '[^ \t*:]\+'
      \ nextgroup=morwenMacroCount skipwhite skipnl skipempty
syn match morwenMacroCount contained '(\s*\d\s*)' contains=morwenCountDigit
syn match morwenCountDigit contained '\d'

" A comment runs from "*" to the line end wherever a statement may start;
" no word holds a "*", so that is wherever one stands.
syn match morwenComment '\*.*$' contains=@Spell

delfunction s:Keyword

hi def link morwenComment	Comment
hi def link morwenLabel		Label
hi def link morwenConstant	Constant
hi def link morwenInstruction0	Statement
hi def link morwenInstruction1	Statement
hi def link morwenInstruction2	Statement
hi def link morwenInstruction3	Statement
hi def link morwenSetPc		PreProc
hi def link morwenReserve	PreProc
hi def link morwenData		PreProc
hi def link morwenFile		PreProc
hi def link morwenInclude	Include
hi def link morwenMacroStart	Macro
hi def link morwenMacroEnd	Macro
hi def link morwenMacroName	Function
hi def link morwenCall		Function
hi def link morwenGluedWord	Function
hi def link morwenCountDigit	Number
hi def link morwenFileName	String
hi def link morwenNumber	Number
hi def link morwenRegister	Identifier
hi def link morwenParameter	Special

let b:current_syntax = "morwen"

let &cpo = s:cpo_save
unlet s:cpo_save
