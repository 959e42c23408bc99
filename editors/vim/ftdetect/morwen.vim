" Sources of the DLX assembler morwen share their names (*.s, *.asm, *.inc)
" with other assemblers and languages, so a file is taken for one only when
" one of its first 200 lines is a statement no other of these languages
" writes: a set PC statement, a macro header "MA name (n)", a constant
" definition "name: = value", or an instruction of the table whose register
" argument is followed by a blank instead of a comma. Any other file keeps
" the type Vim gives it; "asmsyntax=morwen" in one of the first five lines,
" or ":setfiletype morwen", names the type by hand.
"
" The file is looked at before it is read, so that Vim's own rules for these
" names choose the type at once (through b:asmsyntax and g:filetype_inc)
" instead of loading another syntax first.

let s:statement = '\c^\s*\%('
      \ . '\%(pc\|bz\)\s*=\s*[-+]\=\w'
      \ . '\|MA\s\+[^ \t*:]\+\s\+(\s*\d\s*)'
      \ . '\|\a[^ \t*:#<=>]*:\s*='
      \ . '\|\%(\a[^ \t*:#<=>]*:\s*\)\=\%(lw\|sw\|addi\|add\|sub\|and\|or\|xor'
      \ . '\|sgti\|seqi\|sgei\|slti\|snei\|slei\|slli\|srli\|beqz\|bnez\|move\)'
      \ . '\s\+[rd]\d\+\s\+[^ \t,]'
      \ . '\)'

function! s:IsMorwenSource(file)
  if !filereadable(a:file)
    return 0
  endif
  for l:line in readfile(a:file, '', 200)
    if l:line =~# s:statement
      return 1
    endif
  endfor
  return 0
endfunction

function! s:BeforeRead(file)
  let b:morwen_source = s:IsMorwenSource(a:file)
  if b:morwen_source
    let b:asmsyntax = 'morwen'
    let s:saved_filetype_inc = get(g:, 'filetype_inc', '')
    let g:filetype_inc = 'morwen'
  endif
endfunction

function! s:AfterRead()
  if exists('s:saved_filetype_inc')
    if s:saved_filetype_inc ==# ''
      unlet! g:filetype_inc
    else
      let g:filetype_inc = s:saved_filetype_inc
    endif
    unlet s:saved_filetype_inc
  endif
  if get(b:, 'morwen_source', 0) && &filetype !=# 'morwen'
    setlocal filetype=morwen
  endif
endfunction

autocmd BufReadPre *.s,*.asm,*.inc call s:BeforeRead(expand('<afile>:p'))
autocmd BufRead *.s,*.asm,*.inc call s:AfterRead()
