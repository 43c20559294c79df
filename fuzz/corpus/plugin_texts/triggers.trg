<START_TRIGGERWHAT_9_O_>
401: Flip one #REMARK# hidden
#START_DOC# doc
403: in doc
#END_DOC#
404 :	Four
<END>
<START_TRIGGERWHAT_11_T_>
1: Action ; comment
<END>
<START_TRIGGERTYPE_12_T_>
2:Condition
<END>
