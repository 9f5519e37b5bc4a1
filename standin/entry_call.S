# std::uint64_t entry_call_guarded(void* entry, const void* argument, ResumePoint* point)
# Calls entry(argument) and returns its rax. Before the call it stores in point
# the stack pointer and entry_call_resume, where a last-chance handler lets a
# faulted call go on: every callee-saved register then comes back as it was at
# the start, whatever the plugin's abandoned frames did to them, and rax is 0.
	.intel_syntax noprefix
	.text

	.globl entry_call_guarded
	.def entry_call_guarded; .scl 2; .type 32; .endef
	.seh_proc entry_call_guarded
entry_call_guarded:
	push rbp
	.seh_pushreg rbp
	push rbx
	.seh_pushreg rbx
	push rdi
	.seh_pushreg rdi
	push rsi
	.seh_pushreg rsi
	push r12
	.seh_pushreg r12
	push r13
	.seh_pushreg r13
	push r14
	.seh_pushreg r14
	push r15
	.seh_pushreg r15
	# The entry's shadow space, then xmm6 to xmm15; rsp is 16-byte aligned from here.
	sub rsp, 200
	.seh_stackalloc 200
	.irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	movaps [rsp + 32 + 16 * (\n - 6)], xmm\n
	.seh_savexmm xmm\n, 32 + 16 * (\n - 6)
	.endr
	.seh_endprologue
	mov [r8], rsp
	lea rax, [rip + entry_call_resume]
	mov [r8 + 8], rax
	mov rax, rcx
	mov rcx, rdx
	call rax
restore:
	.irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	movaps xmm\n, [rsp + 32 + 16 * (\n - 6)]
	.endr
	add rsp, 200
	pop r15
	pop r14
	pop r13
	pop r12
	pop rsi
	pop rdi
	pop rbx
	pop rbp
	ret
entry_call_resume:
	xor eax, eax
	jmp restore
	.seh_endproc
