# A byte stored into the game's code by one instruction, so that a fault there
# (another writer took the page's writability away) is the breakpoint handler's
# to turn into a refusal: it resumes the thread at vantrel_code_store_refused.
# A leaf that touches no stack, so it needs no unwind data.
	.text
	.globl	vantrel_store_code_byte
	.globl	vantrel_code_store
	.globl	vantrel_code_store_refused
# bool vantrel_store_code_byte(std::uint8_t* at [rcx], std::uint8_t value [dl])
vantrel_store_code_byte:
vantrel_code_store:
	movb	%dl, (%rcx)
	movl	$1, %eax
	ret
vantrel_code_store_refused:
	xorl	%eax, %eax
	ret
